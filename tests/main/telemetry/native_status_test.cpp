#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "telemetry/native_status.h"

namespace morvi::telemetry {
namespace {

constexpr std::optional<std::int64_t> kNone = std::nullopt;

struct Case {
    StatusInputs inputs;
    std::int32_t camera;  // what the status query answers
    std::int32_t status;  // what the page sees
};

TEST(NativeStatus, EngineStateRefinedByCameraFramesAndTracking) {
    // engine state, device flags, camera frame age, analysed frame age, tracking issue
    for (const Case& c : {
             Case{{2, 1, 100, 100, 0}, 2, 2},
             Case{{2, 1, 100, 100, 1}, 2, kAlignFace},
             Case{{2, 1, 100, 100, 2}, 2, kHandPointsUncertain},
             Case{{2, 1, 100, 100, 3}, 2, kAnalysisRetrying},
             Case{{2, 1, 100, 100, 7}, 2, 2},
             // The camera first: not connected, or suspended.
             Case{{2, 0, 100, 100, 0}, 5, 5},
             Case{{2, 3, 100, 100, 1}, 5, 5},
             Case{{9, 2, 100, 100, 0}, 5, 5},
             Case{{2, 5, 100, 100, 0}, 2, 2},  // only the two low bits count
             // Then frames: missing or older than 3000 ms.
             Case{{2, 1, 3000, 3000, 0}, 2, 2},
             Case{{2, 1, 100, 3001, 0}, 9, 9},
             Case{{2, 1, 3001, 100, 1}, 9, 9},
             Case{{2, 1, kNone, 100, 0}, 9, 9},
             Case{{2, 1, 100, kNone, 3}, 9, 9},
             Case{{2, 1, -5, -5, 0}, 2, 2},
             // Tracking refines only an active engine.
             Case{{9, 1, 100, 100, 3}, 9, 9},
             Case{{9, 1, kNone, kNone, 0}, 9, 9},
             // Every other state passes unchanged, whatever the camera says.
             Case{{3, 0, kNone, kNone, 3}, 3, 3},
             Case{{0, 0, kNone, kNone, 0}, 0, 0},
             Case{{11, 2, kNone, kNone, 0}, 11, 11},
             Case{{42, 0, kNone, kNone, 1}, 42, 42},
         }) {
        const StatusInputs& in = c.inputs;
        SCOPED_TRACE(testing::Message()
                     << "state " << in.engine_state << " flags " << in.device_flags << " raw "
                     << in.raw_frame_age_ms.value_or(-1) << " frame "
                     << in.frame_age_ms.value_or(-1) << " issue " << in.tracking_issue);
        EXPECT_EQ(camera_status(in), c.camera);
        EXPECT_EQ(native_status(in), c.status);
    }
}

TEST(NativeStatus, AgesAreWholeMillisecondsTruncated) {
    const MonotonicInstant now = MonotonicInstant{} + std::chrono::hours(1);
    EXPECT_EQ(age_ms(now - std::chrono::microseconds(3000999), now), 3000);
    EXPECT_EQ(age_ms(now - std::chrono::microseconds(3001000), now), 3001);
    EXPECT_EQ(age_ms(std::nullopt, now), std::nullopt);
}

TEST(NativeStatus, InputsAreReadFromTheState) {
    const MonotonicInstant now = MonotonicInstant{} + std::chrono::hours(1);
    NativeState native;
    native.engine_state = 2;
    native.device_flags = 1;
    native.tracking_issue = 2;
    native.last_raw_frame_at.set(now - std::chrono::milliseconds(40));
    const StatusInputs inputs = read_status_inputs(native, now);
    EXPECT_EQ(inputs.engine_state, 2);
    EXPECT_EQ(inputs.device_flags, 1);
    EXPECT_EQ(inputs.tracking_issue, 2);
    EXPECT_EQ(inputs.raw_frame_age_ms, 40);
    EXPECT_EQ(inputs.frame_age_ms, std::nullopt);
}

}  // namespace
}  // namespace morvi::telemetry
