/*
 * Implements the folder rule. The choosers take environment values as optional strings and decide
 * the data, cache and runtime folders. The wrappers feed them from the process environment and the
 * password database. A mutex-guarded settled result, once set by settle_support_folder, overrides
 * the rule for morvi_support_folder and its writability; until then each call recomputes from the
 * environment.
 */
#include "files/app_support.h"

#include <pwd.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <glib.h>

namespace morvi {

namespace {

// The variable's folder when it counts, else the home's `below`; nothing without either.
std::optional<std::filesystem::path> base_folder(std::optional<std::string_view> variable,
                                                 const std::optional<std::filesystem::path>& home,
                                                 std::string_view below) {
    // A set but relative value falls back to the home. For example, XDG_DATA_HOME=data with home
    // /home/u gives /home/u/.local/share.
    if (variable && counts_as_folder(*variable))
        return std::filesystem::path(*variable);
    if (home)
        return *home / below;
    return std::nullopt;
}

struct SettledFolder {
    std::optional<std::filesystem::path> folder;
    bool writable = true;
};

std::mutex settledMutex;
// Empty until settle_support_folder runs; each later settle replaces the earlier one.
std::optional<SettledFolder> settled;

std::optional<std::string_view> view(const std::optional<std::string>& text) {
    // The view points into the caller's string, so that string must outlive the result.
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

}  // namespace

bool counts_as_folder(std::string_view path) {
    // The length is passed explicitly, so the view need not be NUL-terminated.
    return !path.empty() && path.front() == '/' &&
           g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr);
}

std::optional<std::string> account_home_folder() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when there is no fixed limit, and 16384 bytes is then used. An entry
    // larger than the buffer makes getpwuid_r fail, which gives nothing rather than a retry.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // Looks up the effective user, not the real one.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr) {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

std::optional<std::filesystem::path> choose_home_folder(
    std::optional<std::string_view> homeVariable, std::optional<std::string_view> accountHome) {
    if (homeVariable && counts_as_folder(*homeVariable))
        return std::filesystem::path(*homeVariable);
    if (accountHome && counts_as_folder(*accountHome))
        return std::filesystem::path(*accountHome);
    return std::nullopt;
}

AppFolders choose_app_folders(const FolderVariables& variables,
                              const std::optional<std::filesystem::path>& home,
                              const std::function<bool(const std::filesystem::path&)>& isFolder) {
    AppFolders folders;
    if (auto data = base_folder(variables.data_home, home, ".local/share"))
        folders.data = *data / "morvi";
    if (auto cache = base_folder(variables.cache_home, home, ".cache"))
        folders.cache = *cache / "morvi";
    // Unlike the other two, the runtime folder must already exist. For example, with
    // XDG_RUNTIME_DIR unset and data /home/u/.local/share/morvi, the result is
    // /home/u/.local/share/morvi/tray. With no data folder, there is no runtime folder either.
    if (variables.runtime_dir && counts_as_folder(*variables.runtime_dir) &&
        isFolder(*variables.runtime_dir)) {
        folders.runtime = std::filesystem::path(*variables.runtime_dir) / "morvi";
    } else if (folders.data) {
        folders.runtime = *folders.data / "tray";
    }
    return folders;
}

std::optional<std::filesystem::path> home_folder(const Environment& environment) {
    const std::optional<std::string> home = environment("HOME");
    // The password database is asked only when HOME does not already decide.
    if (home && counts_as_folder(*home))
        return choose_home_folder(view(home), std::nullopt);
    // Here HOME is missing or does not count, so the account's home decides, under the same
    // absolute-UTF-8 test.
    return choose_home_folder(view(home), view(account_home_folder()));
}

std::optional<std::filesystem::path> home_folder() {
    return home_folder(process_environment());
}

AppFolders app_folders(const Environment& environment) {
    const std::optional<std::string> data = environment("XDG_DATA_HOME");
    const std::optional<std::string> cache = environment("XDG_CACHE_HOME");
    const std::optional<std::string> runtime = environment("XDG_RUNTIME_DIR");
    return choose_app_folders({view(data), view(cache), view(runtime)}, home_folder(environment),
                              [](const std::filesystem::path& folder) {
                                  std::error_code ignored;
                                  return std::filesystem::is_directory(folder, ignored);
                              });
}

std::optional<std::filesystem::path> morvi_support_folder() {
    {
        const std::lock_guard lock(settledMutex);
        // Once settled, the environment is no longer read, even when the settled folder is
        // nothing.
        if (settled)
            return settled->folder;
    }
    return app_folders(process_environment()).data;
}

bool morvi_support_folder_writable() {
    const std::lock_guard lock(settledMutex);
    // Reports true before any settle.
    return !settled || settled->writable;
}

void settle_support_folder(std::optional<std::filesystem::path> folder, bool writable) {
    const std::lock_guard lock(settledMutex);
    settled = SettledFolder{std::move(folder), writable};
}

}  // namespace morvi
