/*
 * Formats a Performance record as a fixed row of 36 text cells for the diagnostics CSV, in an
 * order of its own that differs from the JSON keys. Decimals go through fixed with a per-column
 * count of places, integers through integer, and absent startup times become empty cells.
 */
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "state/performance.h"

// The record's diagnostics columns. Written with to_chars so that no process locale turns a
// decimal point into a comma.
namespace morvi {
namespace {

std::string fixed(double value, int decimals) {
    // Enough for the longest fixed-point double (309 digits) with sign, point and decimals.
    std::array<char, 400> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value,
                                       std::chars_format::fixed, decimals);
    // written.ptr marks the end of the produced text, so the zero-filled rest of the buffer is
    // dropped.
    return std::string(text.data(), written.ptr);
}

template <class Integer>
std::string integer(Integer value) {
    // 24 characters hold any integer of up to 64 bits, whose longest text is 20 characters with
    // its sign.
    std::array<char, 24> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), written.ptr);
}

std::string one_decimal(std::optional<double> value) {
    // An absent time gives an empty cell rather than 0, e.g. before the first frame has arrived.
    return value ? fixed(*value, 1) : "";
}

}  // namespace

std::array<std::string, 36> Performance::csv() const {
    // Places per column: one for times and percentages, two for soundVolume (0.5 gives 0.50) and
    // four for detectionRadius (0.25 gives 0.2500); reasonCounts[0] is not written, and indices 1
    // to 7 fill seven columns.
    return {
        fixed(cpuPercent, 1),
        fixed(peakRssMb, 1),
        integer(thermal),
        integer(profile),
        integer(width),
        integer(height),
        fixed(faceMs, 1),
        fixed(handMs, 1),
        integer(soundRequests),
        integer(soundStarted),
        integer(soundFailed),
        fixed(soundStartMs, 1),
        integer(visualPresentations),
        fixed(visualDispatchMs, 1),
        soundEnabled ? "true" : "false",
        fixed(soundVolume, 2),
        integer(sourceWidth),
        integer(sourceHeight),
        fixed(prepareMs, 1),
        integer(reason),
        integer(phase),
        integer(validPoints),
        integer(fallbackPoints),
        integer(reasonCounts[1]),
        integer(reasonCounts[2]),
        integer(reasonCounts[3]),
        integer(reasonCounts[4]),
        integer(reasonCounts[5]),
        integer(reasonCounts[6]),
        integer(reasonCounts[7]),
        integer(detectionMode),
        fixed(detectionRadius, 4),
        integer(startupStage),
        one_decimal(sessionStartMs),
        one_decimal(firstFrameMs),
        one_decimal(firstAnalysisMs),
    };
}

}  // namespace morvi
