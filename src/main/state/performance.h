#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace morvi {

// The engine's telemetry and the cue presentation figures; the field names are the keys of its
// JSON form, in their order.
struct Performance {
    double cpuPercent = 0;
    double peakRssMb = 0;
    std::int32_t thermal = 0;
    std::int32_t profile = 3;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double faceMs = 0;
    double handMs = 0;
    std::uint64_t soundRequests = 0;
    std::uint64_t soundStarted = 0;
    std::uint64_t soundFailed = 0;
    double soundStartMs = 0;
    std::uint64_t visualPresentations = 0;
    double visualDispatchMs = 0;
    std::uint32_t sourceWidth = 0;
    std::uint32_t sourceHeight = 0;
    double prepareMs = 0;
    std::int32_t reason = 0;
    std::int32_t phase = 0;
    std::uint32_t validPoints = 0;
    std::uint32_t fallbackPoints = 0;
    std::array<std::uint64_t, 8> reasonCounts{};
    std::int32_t detectionMode = 0;
    double detectionRadius = 0;
    // "frames" and "inferenceMs" are not kept here: a snapshot fills them from the counters.
    bool soundEnabled = false;
    double soundVolume = 0;
    std::int32_t startupStage = 0;
    std::optional<double> sessionStartMs;
    std::optional<double> firstFrameMs;
    std::optional<double> firstAnalysisMs;

    // The 36 values that end every diagnostics row, written the same under any process locale.
    // Takes no lock: the caller holds the record's lock or a copy.
    std::array<std::string, 36> csv() const;
};

}  // namespace morvi
