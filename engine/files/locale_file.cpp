/*
 * Reads, writes and removes the file that stores the chosen interface language, and falls back to
 * the environment's language when the file gives none. Reading goes through `read_store_file` with
 * a size cap and then `language_in_locale_file`. Writing makes the private folder first, then
 * replaces the file atomically through `write_store_file`. Problems go to the caller's `LogLine`,
 * each prefixed with the file's path.
 */
#include "files/locale_file.h"

#include <cstdint>
#include <system_error>

#include "files/app_support.h"
#include "files/interface_language.h"
#include "files/private_folder.h"
#include "files/store_file.h"

namespace morvi {
namespace {

// A language code and a line feed, with room for white space around them.
constexpr std::uintmax_t kLargestLocaleFile = 4096;

void log_problem(const LogLine& log, const std::filesystem::path& file, std::string_view what) {
    // Each line reads "locale file <path>: <what>".
    log("locale file " + file.string() + ": " + std::string(what));
}

}  // namespace

std::filesystem::path locale_file(const std::filesystem::path& folder) {
    return folder / "locale";
}

std::optional<std::filesystem::path> locale_file() {
    const std::optional<std::filesystem::path> folder = morvi_support_folder();
    // Without a support folder there is no file, and `interface_language` falls back to the system
    // language.
    if (!folder) {
        return std::nullopt;
    }
    return locale_file(*folder);
}

std::optional<std::string> stored_language(const std::filesystem::path& file, const LogLine& log) {
    const StoreFileContents contents = read_store_file(file, kLargestLocaleFile);
    switch (contents.outcome) {
        case StoreFileContents::Outcome::Missing:
            // A missing file is the usual state before any choice is made, so it is not logged.
            return std::nullopt;
        case StoreFileContents::Outcome::Refused:
            log_problem(log, file, contents.problem + "; the system's language applies");
            return std::nullopt;
        case StoreFileContents::Outcome::Read:
            break;
    }
    const std::string_view content(contents.bytes.data(), contents.bytes.size());
    // `language_in_locale_file` trims white space, so the stored "de\n" gives "de".
    std::optional<std::string> language = language_in_locale_file(content);
    if (!language) {
        log_problem(log, file, "names no language; the system's language applies");
    }
    return language;
}

std::string interface_language(const std::optional<std::filesystem::path>& file,
                               const Environment& environment, const LogLine& log) {
    if (file) {
        if (std::optional<std::string> language = stored_language(*file, log)) {
            return *language;
        }
    }
    // Reached when there is no path, no usable file, or a file that names no language.
    return system_language_code(environment);
}

std::string current_interface_language() {
    // The empty `LogLine` drops every problem.
    return interface_language(locale_file(), process_environment(), [](std::string_view) {});
}

void store_language(const std::filesystem::path& file, std::string_view language,
                    const LogLine& log) {
    // The folder must exist first, because `write_store_file` creates its temporary file beside
    // the store.
    if (const std::error_code error = make_private_folder(file.parent_path())) {
        log_problem(log, file, "not written, its folder cannot be made: " + error.message());
        return;
    }
    const StoreWrite written = write_store_file(file, std::string(language) + "\n");
    // A problem marked repeated was already logged in this run, so a failure takes one log line.
    if (written.problem && !written.problem->repeated) {
        log_problem(log, file, "not written: " + written.problem->message);
    }
    if (written.replaced) {
        log_problem(log, file, replaced_note(*written.replaced));
    }
}

void remove_stored_language(const std::filesystem::path& file, const LogLine& log) {
    if (const std::optional<std::string> removed = remove_store_file(file)) {
        log_problem(log, file, removed_note(*removed));
    }
}

}  // namespace morvi
