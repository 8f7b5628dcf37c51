/*
 * Tests how captured frames reach the application. A SampleMailbox posts samples, drops and errors
 * to a PumpedQueue, and ScriptedCameraBackend stands in for a camera whose configuration, running
 * state and frame delivery the test drives by hand. Callbacks run only when queue.runPending()
 * pumps the queue, so each test posts first and pumps afterwards, then compares the recorded
 * order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/sample_mailbox.h"
#include "camera/scripted_camera_backend.h"
#include "scheduling/fake_clock.h"
#include "scheduling/pumped_queue.h"

namespace morvi {
namespace {

// A one-row frame of width pixels at four bytes each, so the stride is 4 * width and the buffer
// holds exactly one row; tests tell samples apart by width.
BgraFrame frame(int width) {
    return {width, 1, 4 * width, std::make_shared<std::vector<std::uint8_t>>(4 * width)};
}

class SampleDeliveryTest : public ::testing::Test {
  protected:
    // Records every callback as text in seen, in the order the queue runs them; the first member
    // is the queue the callbacks are posted on.
    CaptureDelegate delegate() {
        return {&queue,
                [this](const CaptureSample& sample) {
                    seen.push_back("sample " + std::to_string(sample.frame.width));
                },
                [this] { seen.push_back("dropped"); },
                [this](const std::optional<CameraError>& error) {
                    seen.push_back("error " + (error ? error->domain : std::string{"none"}));
                }};
    }

    FakeClock clock;
    PumpedQueue queue{clock};
    std::vector<std::string> seen;
};

// Frames 1 and 2 and the drop() call give three dropped reports, all ahead of sample 3; only the
// newest frame is delivered.
TEST_F(SampleDeliveryTest, OnlyTheNewestSampleReachesTheQueueAndTheOthersCountAsDropped) {
    const auto mailbox = SampleMailbox::create(delegate());
    mailbox->put({frame(1)});
    mailbox->put({frame(2)});
    mailbox->drop();
    mailbox->put({frame(3)});
    EXPECT_TRUE(seen.empty());
    queue.runPending();
    EXPECT_EQ(seen, (std::vector<std::string>{"dropped", "dropped", "dropped", "sample 3"}));

    seen.clear();
    mailbox->put({frame(4)});
    // A sample already waiting is still delivered before the error that followed it.
    mailbox->fail(std::nullopt);
    queue.runPending();
    EXPECT_EQ(seen, (std::vector<std::string>{"sample 4", "error none"}));
}

TEST_F(SampleDeliveryTest, NothingArrivesAfterCloseNotEvenWhatWasAlreadyPosted) {
    const auto mailbox = SampleMailbox::create(delegate());
    mailbox->put({frame(1)});
    // close() also discards what was posted before it, and later puts and failures are ignored.
    mailbox->close();
    mailbox->put({frame(2)});
    mailbox->fail(CameraError{5, "posix"});
    queue.runPending();
    EXPECT_TRUE(seen.empty());
}

TEST_F(SampleDeliveryTest, ScriptedCameraRunsFailsAndStopsLikeARealOne) {
    ScriptedCameraBackend backend;
    CameraDevice camera;
    camera.uniqueID = "a";
    backend.addDevice(camera);

    auto configuration = backend.configure(camera, false, delegate());
    ASSERT_EQ(configuration.result, CaptureConfiguration::Result::Configured);
    EXPECT_EQ(configuration.preset, "640x480");
    auto& session = *configuration.session;
    // Frames delivered before startRunning are not passed on.
    backend.deliver(frame(9));  // not running yet: nothing
    session.startRunning();
    EXPECT_TRUE(session.running());
    EXPECT_TRUE(session.connection().active);
    backend.deliver(frame(1));
    backend.deliver(frame(2));
    queue.runPending();
    EXPECT_EQ(seen, (std::vector<std::string>{"dropped", "sample 2"}));

    seen.clear();
    // A runtime error reaches the delegate and leaves the session stopped.
    backend.runtimeError(CameraError{5, "posix"});
    queue.runPending();
    EXPECT_EQ(seen, (std::vector<std::string>{"error posix"}));
    EXPECT_FALSE(session.running());

    // Starting again after the error needs no stop first.
    session.startRunning();
    EXPECT_TRUE(session.running());
    backend.deliver(frame(3));
    // Stopping before the queue is pumped discards frame 3, so seen still holds only the error.
    session.stopRunning();
    queue.runPending();
    EXPECT_EQ(seen, (std::vector<std::string>{"error posix"}));
    // Dropping the session is journaled as release; the two starts in a row confirm that no stop
    // was needed between them.
    configuration.session.reset();
    EXPECT_EQ(backend.journal(), (std::vector<std::string>{"configure a 640x480", "start", "start",
                                                           "stop", "release"}));
}

TEST_F(SampleDeliveryTest, ScriptedConfigurationFailuresAndPresets) {
    using Result = CaptureConfiguration::Result;
    ScriptedCameraBackend backend;
    CameraDevice camera;
    camera.uniqueID = "a";
    backend.addDevice(camera);

    // Asking for detail gives 1280x720; with no accepted presets the backend falls back to medium.
    EXPECT_EQ(backend.configure(camera, true, delegate()).preset, "1280x720");
    backend.setAcceptedPresets({});
    EXPECT_EQ(backend.configure(camera, true, delegate()).preset, "medium");

    backend.failConfiguration("a", Result::InputNotCreated, {-11814, "camera"});
    const auto failed = backend.configure(camera, false, delegate());
    EXPECT_EQ(failed.result, Result::InputNotCreated);
    EXPECT_EQ(failed.inputError.code, -11814);
    EXPECT_FALSE(failed.session);
    // NoVideoConnection still reports the preset it chose, but like InputNotCreated it yields no
    // session.
    backend.failConfiguration("a", Result::NoVideoConnection);
    const auto unconnected = backend.configure(camera, false, delegate());
    EXPECT_EQ(unconnected.result, Result::NoVideoConnection);
    EXPECT_EQ(unconnected.preset, "medium");
    EXPECT_FALSE(unconnected.session);

    // A removed device cannot be configured and reads as not connected.
    backend.removeDevice("a");
    EXPECT_EQ(backend.configure(camera, false, delegate()).result, Result::InputNotCreated);
    EXPECT_FALSE(backend.flags("a").connected);
}

}  // namespace
}  // namespace morvi
