/*
 * Puts the file helpers in diagnostics terms: writes go through the capped log append, and the
 * folder is created private before anything is written in it.
 */
#include "diagnostics/log_files.h"

#include <iostream>
#include <system_error>

#include "files/log_append.h"
#include "files/private_folder.h"

namespace morvi::diagnostics {

std::optional<std::string> append_to_file(const std::filesystem::path& file,
                                          std::string_view text) {
    const std::optional<WriteProblem> problem = append_to_log(file, text, kLogCapacityBytes);
    if (!problem) {
        return std::nullopt;
    }
    if (!problem->repeated) {
        std::cerr << "morvi: diagnostics file " << file.string()
                  << ": not written: " << problem->message << "; diagnostics go on without it\n";
    }
    // Reporting happens before this check, so a refused name still gets its one line on standard
    // error before nothing is returned.
    if (problem->refused) {
        return std::nullopt;
    }
    return problem->message;
}

std::optional<std::string> create_folder(const std::filesystem::path& folder) {
    // Checked before any file call, so an empty path never reaches make_private_folder.
    if (folder.empty()) {
        return "no folder takes diagnostics files in this run";
    }
    if (const std::error_code failure = make_private_folder(folder)) {
        return failure.message();
    }
    return std::nullopt;
}

}  // namespace morvi::diagnostics
