#pragma once

#include <ctime>
#include <filesystem>
#include <string>

namespace morvi {

// The diagnostics folder: "Diagnostics" in the application's folder.
std::filesystem::path log_dir(const std::filesystem::path& app_folder);

// The local start time as "%Y%m%d-%H%M%S".
std::string run_stamp(const std::tm& local_start);

// The run's diagnostics file names. Nothing is created here.
struct RunFiles {
    std::filesystem::path csv_path;  // "morvi-alpha-log-<stamp>.csv"
    std::string session_id;
    std::filesystem::path hint_log_path;  // "morvi-alpha-hints-<session id>.log", beside the CSV
};

RunFiles run_files(const std::filesystem::path& folder, const std::string& stamp);

// The CSV file's name without its extension and its "morvi-alpha-log-" prefix; "session" when
// the name has no stem, is not valid UTF-8 or lacks the prefix.
std::string session_id(const std::filesystem::path& csv_path);

}  // namespace morvi
