#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/environment.h"

namespace morvi {

// The one rule for where Morvi's files live, shared by the engine, the shell and the pages' data
// so that all of them always land in the same folders, the ones a Linux desktop expects (the XDG
// base directories):
// - the application's folder: "$XDG_DATA_HOME/morvi", else "<home>/.local/share/morvi";
// - caches: "$XDG_CACHE_HOME/morvi", else "<home>/.cache/morvi";
// - files that live only while Morvi runs: "$XDG_RUNTIME_DIR/morvi" when that variable names an
//   existing folder, else the application's folder's "tray".
// A variable counts only when it holds an absolute path in valid UTF-8. The home is
// - HOME, when it is an absolute path in valid UTF-8;
// - otherwise (HOME unset, empty, relative or not UTF-8) the account's home folder from the
//   password database, under the same conditions;
// - otherwise there is no home, and a folder that would lie in it is none: nothing is written
//   there, never relative to the working folder.

// Whether a variable's value counts as a folder: an absolute path in valid UTF-8.
bool counts_as_folder(std::string_view path);

// XDG_DATA_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR; nothing when a variable is not set.
struct FolderVariables {
    std::optional<std::string_view> data_home;
    std::optional<std::string_view> cache_home;
    std::optional<std::string_view> runtime_dir;
};

// The three folders; nothing where the rule finds none.
struct AppFolders {
    std::optional<std::filesystem::path> data;
    std::optional<std::filesystem::path> cache;
    std::optional<std::filesystem::path> runtime;

    bool operator==(const AppFolders&) const = default;
};

// `homeVariable` and `accountHome` are nothing when they are not set.
std::optional<std::filesystem::path> choose_home_folder(
    std::optional<std::string_view> homeVariable, std::optional<std::string_view> accountHome);

// `isFolder` tells whether a path names an existing folder (asked of XDG_RUNTIME_DIR only).
AppFolders choose_app_folders(const FolderVariables& variables,
                              const std::optional<std::filesystem::path>& home,
                              const std::function<bool(const std::filesystem::path&)>& isFolder);

// The home folder the password database gives this process's user; nothing without an entry.
std::optional<std::string> account_home_folder();

// `choose_home_folder` on the environment's HOME, the account's home asked only where HOME does
// not count.
std::optional<std::filesystem::path> home_folder(const Environment& environment);

// `home_folder` of this process, read at every call.
std::optional<std::filesystem::path> home_folder();

// `choose_app_folders` on the environment's XDG_DATA_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR and
// its `home_folder`.
AppFolders app_folders(const Environment& environment);

// Where Morvi keeps its own files (preferences, review, locale file, diagnostics, the pages'
// data): the folder the application settled on for this run, else the application's folder by
// the rule; nothing when there is none.
std::optional<std::filesystem::path> morvi_support_folder();

// Whether files may be saved in `morvi_support_folder()` in this run: false only when the
// application found at start that they cannot be (then what is stored there is read, never
// changed).
bool morvi_support_folder_writable();

// The application settles its folder once at start (an earlier version's folder may stay in use
// for the run, and a folder may turn out not to take files) and hands the outcome to the shell's
// and the engine's copy of this library alike, so that every later call in either names the same
// folder. Programs that never settle it get the rule's folder, writable.
void settle_support_folder(std::optional<std::filesystem::path> folder, bool writable);

}  // namespace morvi
