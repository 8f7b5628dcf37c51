/*
 * Derives the run's diagnostics file names from the application's folder and the start stamp,
 * without touching the disk.
 */
#include "app/run_files.h"

#include <array>
#include <string_view>

#include <glib.h>

namespace morvi {
namespace {

constexpr std::string_view kCsvPrefix = "morvi-alpha-log-";

}  // namespace

std::filesystem::path log_dir(const std::filesystem::path& app_folder) {
    return app_folder / "Diagnostics";
}

std::string run_stamp(const std::tm& local_start) {
    // A four-digit year gives a 15-character stamp, well within 32 characters. If the stamp ever
    // did not fit, strftime would return 0 and the stamp would be empty.
    std::array<char, 32> text{};
    const std::size_t length =
        std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &local_start);
    return std::string(text.data(), length);
}

RunFiles run_files(const std::filesystem::path& folder, const std::string& stamp) {
    RunFiles files;
    files.csv_path = folder / (std::string(kCsvPrefix) + stamp + ".csv");
    // The session id is the stamp itself. For example, stem "morvi-alpha-log-X" yields "X".
    files.session_id = session_id(files.csv_path);
    files.hint_log_path = files.csv_path;
    // replace_filename keeps the CSV's folder, so the hint log lands beside it.
    files.hint_log_path.replace_filename("morvi-alpha-hints-" + files.session_id + ".log");
    return files;
}

std::string session_id(const std::filesystem::path& csv_path) {
    const std::string stem = csv_path.stem().string();
    // Any stem that is empty, not UTF-8 or lacks the prefix falls back to "session". The hint log
    // is then named "morvi-alpha-hints-session.log".
    if (stem.empty() || !g_utf8_validate(stem.data(), static_cast<gssize>(stem.size()), nullptr) ||
        !std::string_view(stem).starts_with(kCsvPrefix)) {
        return "session";
    }
    return stem.substr(kCsvPrefix.size());
}

}  // namespace morvi
