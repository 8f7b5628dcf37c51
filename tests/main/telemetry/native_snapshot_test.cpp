/*
 * Checks the compact JSON snapshot the page receives from the native state. The top-level and
 * performance keys come in a fixed order, and a fresh state gives its initial values. A state that
 * has been set carries its flags, counters, snooze time and performance figures. The snapshot's
 * status is refined from the engine state, camera flags, frame ages and tracking issue rather than
 * copied from the engine state, as both tests show.
 */
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "telemetry/native_snapshot.h"

namespace morvi::telemetry {
namespace {

// Frame times are set relative to this instant, which is also passed to the snapshot as its now.
const MonotonicInstant kNow = MonotonicInstant{} + std::chrono::hours(1);

// ordered_json keeps insertion order, so the keys come back in the order the snapshot wrote them.
std::vector<std::string> keys_of(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) {
        keys.push_back(key);
    }
    return keys;
}

TEST(NativeSnapshot, AFreshStateAnswersItsInitialValuesInTheFixedKeyOrder) {
    const NativeState native;
    // dump() without an indent gives compact text, which is parsed back so that order and types
    // are checked on what the page would read.
    const std::string text =
        snapshot_json(native_snapshot(native, "Noch keine Kamera gewählt", kNow)).dump();
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(text);

    EXPECT_EQ(keys_of(parsed),
              (std::vector<std::string>{"enabled", "status", "camera", "hintActive", "snoozeUntil",
                                        "performance"}));
    EXPECT_EQ(parsed["enabled"], false);
    EXPECT_EQ(parsed["status"], 0);
    // The camera text passes through as given, umlaut included.
    EXPECT_EQ(parsed["camera"], "Noch keine Kamera gewählt");
    EXPECT_EQ(parsed["hintActive"], false);
    // An unset snooze time is null, not 0.
    EXPECT_TRUE(parsed["snoozeUntil"].is_null());

    const nlohmann::ordered_json& performance = parsed["performance"];
    EXPECT_EQ(keys_of(performance), (std::vector<std::string>{"cpuPercent",
                                                              "peakRssMb",
                                                              "thermal",
                                                              "profile",
                                                              "width",
                                                              "height",
                                                              "faceMs",
                                                              "handMs",
                                                              "soundRequests",
                                                              "soundStarted",
                                                              "soundFailed",
                                                              "soundStartMs",
                                                              "visualPresentations",
                                                              "visualDispatchMs",
                                                              "sourceWidth",
                                                              "sourceHeight",
                                                              "prepareMs",
                                                              "reason",
                                                              "phase",
                                                              "validPoints",
                                                              "fallbackPoints",
                                                              "reasonCounts",
                                                              "detectionMode",
                                                              "detectionRadius",
                                                              "frames",
                                                              "inferenceMs",
                                                              "soundEnabled",
                                                              "soundVolume",
                                                              "startupStage",
                                                              "sessionStartMs",
                                                              "firstFrameMs",
                                                              "firstAnalysisMs"}));
    for (const auto& [key, value] : performance.items()) {
        // A fresh performance record is all zeros except for a profile of 3, sound off, eight zero
        // reason counters and null startup times.
        if (key == "profile") {
            EXPECT_EQ(value, 3);
        } else if (key == "soundEnabled") {
            EXPECT_EQ(value, false);
        } else if (key == "reasonCounts") {
            EXPECT_EQ(value, nlohmann::ordered_json::array({0, 0, 0, 0, 0, 0, 0, 0}));
        } else if (key == "sessionStartMs" || key == "firstFrameMs" || key == "firstAnalysisMs") {
            EXPECT_TRUE(value.is_null()) << key;
        } else {
            EXPECT_TRUE(value.is_number()) << key;
            EXPECT_EQ(value, 0) << key;
        }
    }
    // Compact, as the page receives it.
    EXPECT_EQ(text.find("\": "), std::string::npos);
    EXPECT_EQ(text.find(", "), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(NativeSnapshot, CarriesTheStateTheCountersAndTheRefinedStatus) {
    NativeState native;
    native.running = true;
    native.hint_active = true;
    // State 2, device flag 1, frames 100 ms old and tracking issue 1 give status 12 instead of the
    // engine's 2.
    native.engine_state = 2;
    native.device_flags = 1;
    native.tracking_issue = 1;
    native.last_raw_frame_at.set(kNow - std::chrono::milliseconds(100));
    native.last_frame_at.set(kNow - std::chrono::milliseconds(100));
    // The stored snooze time comes out as the same number.
    native.snooze_until.set(1'700'001'800'000);
    native.frames_total = 412;
    native.inference_last_ms = 38;
    // performance.with edits the record through a callback, and the snapshot carries the changed
    // values under performance.
    native.performance.with([](Performance& p) {
        p.cpuPercent = 12.5;
        p.reasonCounts[6] = 9;
        p.firstFrameMs = 640.5;
    });

    const nlohmann::ordered_json json = snapshot_json(native_snapshot(native, "", kNow));
    EXPECT_EQ(json["enabled"], true);
    EXPECT_EQ(json["status"], 12);
    EXPECT_EQ(json["camera"], "");
    EXPECT_EQ(json["hintActive"], true);
    EXPECT_EQ(json["snoozeUntil"], 1'700'001'800'000);
    EXPECT_EQ(json["performance"]["frames"], 412);
    EXPECT_EQ(json["performance"]["inferenceMs"], 38);
    EXPECT_EQ(json["performance"]["cpuPercent"], 12.5);
    // One reason counter changed at index 6 shows up at that same array position.
    EXPECT_EQ(json["performance"]["reasonCounts"][6], 9);
    EXPECT_EQ(json["performance"]["firstFrameMs"], 640.5);
    EXPECT_TRUE(json["performance"]["sessionStartMs"].is_null());

    // Stale analysed frames: waiting, whatever the tracking issue says.
    native.last_frame_at.set(kNow - std::chrono::milliseconds(3001));
    // 3001 ms is past the 3000 ms limit, so status 9 replaces 12 even though the tracking issue is
    // still 1.
    EXPECT_EQ(native_snapshot(native, "", kNow).status, 9);
}

}  // namespace
}  // namespace morvi::telemetry
