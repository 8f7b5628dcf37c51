// The scene director through the real V4L2 capture code: what the control file names is what the
// engine's samples show, text that names no scene changes nothing, and each new scene's first
// delivered picture is logged once, in order.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "camera/v4l2_camera_backend.h"
#include "scheduling/thread_queue.h"
#include "support/simulated_app/scene_director.h"
#include "support/temp_folder.h"

namespace morvi::test {
namespace {

using Clock = std::chrono::steady_clock;

// What a picture shows, in one number: the sum of a grid of its pixels' channels.
long long signature_of(const BgraFrame& frame) {
    // Samples every 8th pixel of every 8th row and adds its first three bytes, leaving out alpha;
    // a 640×480 frame contributes 80 × 60 pixels.
    long long sum = 0;
    for (int y = 0; y < frame.height; y += 8) {
        const std::uint8_t* row = frame.row(y);
        for (int x = 0; x < frame.width; x += 8) {
            sum += row[x * 4] + row[x * 4 + 1] + row[x * 4 + 2];
        }
    }
    return sum;
}

class SceneDirectorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto cameras = std::make_shared<SimulatedCameras>();
        const int camera = cameras->plug(SimulatedCameraProfile::usb2(), 1);
        // The control file does not exist yet, so the camera films grey until film() writes one.
        director_ = std::make_shared<SceneDirector>(cameras, camera, control(), log());
        backend_ = std::make_unique<V4l2CameraBackend>(director_);
        const std::vector<CameraDevice> devices = backend_->devices();
        ASSERT_EQ(devices.size(), 1u);
        CaptureDelegate delegate;
        delegate.queue = &queue_;
        delegate.sample = [this](const CaptureSample& sample) {
            // Empty frames are not counted as samples.
            if (sample.frame.empty()) {
                return;
            }
            {
                std::lock_guard lock(mutex_);
                latest_ = signature_of(sample.frame);
                ++samples_;
            }
            arrived_.notify_all();
        };
        delegate.dropped = [] {};
        delegate.runtimeError = [](const std::optional<CameraError>&) {};
        configuration_ = backend_->configure(devices.front(), false, delegate);
        ASSERT_EQ(configuration_.result, CaptureConfiguration::Result::Configured);
        // The session is started on the queue's thread, as TearDown stops it there.
        queue_.sync([this] { configuration_.session->startRunning(); });
    }

    void TearDown() override {
        if (configuration_.session) {
            queue_.sync([this] { configuration_.session->stopRunning(); });
        }
    }

    std::filesystem::path control() const { return folder_.path() / "scene"; }
    std::filesystem::path log() const { return folder_.path() / "scene.delivered"; }

    void film(const std::string& text) {
        const std::filesystem::path next = folder_.path() / "scene.next";
        // The text goes to a side file and is renamed over the control file, so the director never
        // reads a half-written name.
        std::ofstream(next) << text;
        std::filesystem::rename(next, control());
    }

    // What the sample shows that comes when `count` more samples have come.
    long long after_samples(int count) {
        std::unique_lock lock(mutex_);
        // The count starts from the samples already seen, so earlier arrivals cannot satisfy the
        // wait.
        const int until = samples_ + count;
        // On timeout the failure is recorded and the last signature is still returned.
        EXPECT_TRUE(arrived_.wait_for(lock, std::chrono::seconds(20), [&] {
            return samples_ >= until;
        })) << "the camera stopped delivering";
        return latest_;
    }

    std::vector<std::pair<std::string, long long>> deliveries() const {
        std::ifstream in(log());
        std::vector<std::pair<std::string, long long>> lines;
        std::string scene;
        long long nanoseconds = 0;
        // Reading stops at the first line that does not parse; a missing log gives an empty list.
        while (in >> scene >> nanoseconds) {
            lines.emplace_back(scene, nanoseconds);
        }
        return lines;
    }

    TempFolder folder_;
    ThreadQueue queue_;
    std::shared_ptr<SceneDirector> director_;
    std::unique_ptr<V4l2CameraBackend> backend_;
    CaptureConfiguration configuration_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    long long latest_ = -1;
    int samples_ = 0;
};

TEST_F(SceneDirectorTest, TheNamedSceneIsFilmedAndItsFirstDeliveryIsLoggedOnce) {
    // No control file exists yet, so this is the grey scene's signature.
    const long long grey = after_samples(2);
    EXPECT_TRUE(deliveries().empty()) << "no scene was named yet";

    // Taken before the file is written, so the face line's time must be at or after it.
    const auto before_face = Clock::now().time_since_epoch();
    film("face\n");
    // A picture already in a buffer may still show the previous scene.
    const long long face = after_samples(4);
    EXPECT_NE(face, grey);
    film("  hand-at-mouth ");
    const long long hand = after_samples(4);
    EXPECT_NE(hand, face);

    // None of these texts names a scene: the picture must stay the hand one, and nothing is
    // logged.
    for (const std::string unknown : {"", "Face", "hand", "face hand-at-mouth"}) {
        film(unknown);
        EXPECT_EQ(after_samples(4), hand) << '"' << unknown << '"';
    }
    // Naming the scene already filmed changes nothing and adds no log line.
    film("hand-at-mouth");
    after_samples(4);
    film("empty");
    // Returning to the empty scene must give the same signature as at the start.
    EXPECT_EQ(after_samples(4), grey);

    const auto lines = deliveries();
    // Only the three real changes are logged: face, hand-at-mouth, then empty.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].first, "face");
    EXPECT_EQ(lines[1].first, "hand-at-mouth");
    EXPECT_EQ(lines[2].first, "empty");
    EXPECT_GE(lines[0].second, std::chrono::nanoseconds(before_face).count());
    EXPECT_LT(lines[0].second, lines[1].second);
    EXPECT_LT(lines[1].second, lines[2].second);
    // The log holds steady_clock time since its epoch, so its entries compare directly with
    // Clock::now().
    EXPECT_LE(lines[2].second, std::chrono::nanoseconds(Clock::now().time_since_epoch()).count());
}

}  // namespace
}  // namespace morvi::test
