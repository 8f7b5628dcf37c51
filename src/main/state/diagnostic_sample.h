/*
 * Declares the cumulative diagnostic record the main page sends. DiagnosticState keeps the newest
 * one whole behind one mutex, next to its arrival instant. Because the totals are cumulative,
 * subtracting two samples gives what happened between them.
 */
#pragma once

#include <cstdint>
#include <string>

namespace morvi {

// The main page's cumulative diagnostic record; the field names are its JSON keys.
struct DiagnosticSample {
    std::uint64_t sequence = 0;
    std::uint64_t timerTotal = 0;
    std::uint64_t heartbeatTotal = 0;
    std::uint64_t videoChangesTotal = 0;
    std::uint64_t attemptsTotal = 0;
    std::uint64_t errorsTotal = 0;
    std::uint64_t ipcFailures = 0;
    std::uint64_t watchdogTotal = 0;
    std::uint64_t restartsTotal = 0;
    bool running = false;
    bool paused = false;
    double videoTime = 0;
    std::uint32_t readyState = 0;
    bool videoPaused = false;
    bool trackLive = false;
    bool trackMuted = false;
    std::int64_t decodedFrames = 0;
    std::string lastErrorKind;
    std::string lastErrorStage;
    std::int64_t lastErrorAtMs = 0;
};

}  // namespace morvi
