/*
 * Adapts the cue log interface to the diagnostics hint_log function; the spike state is only
 * referenced, so it must outlive this object.
 */
#include "diagnostics/cue_log_file.h"

#include <utility>

#include "diagnostics/diagnostics_files.h"

namespace morvi::diagnostics {

CueLogFile::CueLogFile(const SpikeState& spike, std::filesystem::path path, LocalClock clock)
    : spike_(spike), path_(std::move(path)), clock_(std::move(clock)) {}

void CueLogFile::append(std::uint64_t revision, std::string_view message) {
    hint_log(spike_, path_, clock_, revision, message);
}

}  // namespace morvi::diagnostics
