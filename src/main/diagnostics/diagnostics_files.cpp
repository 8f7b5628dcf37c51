#include "diagnostics/diagnostics_files.h"

#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "diagnostics/csv_columns.h"
#include "diagnostics/csv_text.h"
#include "diagnostics/log_files.h"
#include "diagnostics/retention.h"

namespace morvi::diagnostics {

DiagnosticsSwitch::DiagnosticsSwitch(std::filesystem::path folder, SpikeState& spike,
                                     DiagnosticState& samples,
                                     std::function<void(bool)> engine_logging,
                                     std::function<MonotonicInstant()> monotonic)
    : folder_(std::move(folder)),
      spike_(spike),
      samples_(samples),
      engine_logging_(std::move(engine_logging)),
      monotonic_(std::move(monotonic)) {}

fw::CommandResult DiagnosticsSwitch::alpha_logging(bool enabled) {
    if (!enabled) {
        engine_logging_(false);
        spike_.logging.store(false);
        return fw::CommandResult::null();
    }
    if (const std::optional<std::string> failure = create_folder(folder_)) {
        return fw::CommandResult::error(*failure);
    }
    if (const std::optional<std::string> failure = keep_newest_run_files(folder_, kKeptRunFiles)) {
        return fw::CommandResult::error(*failure);
    }
    // A file that exists already has its header: switching off and on again in one run, or
    // rows written after the file was deleted, must not put a header between rows.
    std::error_code missing;
    static_cast<void>(std::filesystem::file_size(spike_.csv_log_path, missing));
    if (missing) {
        if (const std::optional<std::string> failure =
                append_to_file(spike_.csv_log_path, csv_header())) {
            return fw::CommandResult::error(*failure);
        }
    }
    engine_logging_(true);
    spike_.logging.store(true);
    return fw::CommandResult::null();
}

fw::CommandResult DiagnosticsSwitch::alpha_diagnostic(const DiagnosticSample& sample) {
    // Only this command, on the UI thread, replaces the sample, so comparing with a copy first
    // cannot lose a newer one.
    if (samples_.newest.get().sample.sequence < sample.sequence) {
        samples_.newest.set(ReceivedDiagnosticSample{sample, monotonic_()});
    }
    return fw::CommandResult::null();
}

void append_csv_row(const SpikeState& spike, std::string_view row) {
    if (spike.logging.load()) {
        static_cast<void>(append_to_file(spike.csv_log_path, row));
    }
}

void hint_log(const SpikeState& spike, const std::filesystem::path& hint_log_path,
              const LocalClock& clock, std::uint64_t revision, std::string_view message) {
    if (!spike.logging.load()) {
        return;
    }
    std::string line = millisecond_stamp(clock());
    line += " rev=";
    line += integer_text(revision);
    line += ' ';
    line += message;
    line += '\n';
    static_cast<void>(append_to_file(hint_log_path, line));
}

}  // namespace morvi::diagnostics
