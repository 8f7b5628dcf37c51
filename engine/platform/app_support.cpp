/*
 * Decides the home folder from HOME, falling back to the password database entry of the effective
 * user, and builds Morvi's support folder under it. home_folder reads the environment at every
 * call and asks the database only when HOME is unusable. The folder builders return nothing when
 * there is no home.
 */
#include "platform/app_support.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <glib.h>

namespace morvi {

namespace {

// Rejects empty and relative text such as "home/u", and bytes that are not valid UTF-8.
bool usable_home(std::string_view path) {
    return !path.empty() && path.front() == '/' &&
           g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr);
}

}  // namespace

std::optional<std::string> account_home_folder() {
    // sysconf gives -1 when there is no fixed limit; 16384 bytes are used then.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A non-zero return is an error; a null found with a zero return means the user has no entry.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr) {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

std::optional<std::filesystem::path> choose_home_folder(
    std::optional<std::string_view> homeVariable, std::optional<std::string_view> accountHome) {
    if (homeVariable && usable_home(*homeVariable))
        return std::filesystem::path(*homeVariable);
    if (accountHome && usable_home(*accountHome))
        return std::filesystem::path(*accountHome);
    return std::nullopt;
}

std::optional<std::filesystem::path> home_folder() {
    const char* home = std::getenv("HOME");
    std::optional<std::string_view> variable;
    if (home != nullptr)
        variable = home;
    // The password database is asked only when HOME does not already decide.
    if (variable && usable_home(*variable))
        return choose_home_folder(variable, std::nullopt);
    const std::optional<std::string> account = account_home_folder();
    return choose_home_folder(variable,
                              account ? std::optional<std::string_view>(*account) : std::nullopt);
}

std::optional<std::filesystem::path> application_support_folder() {
    auto home = home_folder();
    if (!home)
        return std::nullopt;
    // For a home of /home/u this is /home/u/Library/Application Support.
    return *home / "Library" / "Application Support";
}

std::optional<std::filesystem::path> morvi_support_folder() {
    auto support = application_support_folder();
    if (!support)
        return std::nullopt;
    return *support / "Morvi";
}

}  // namespace morvi
