#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "files/app_support.h"
#include "preferences/memory_preferences.h"

namespace morvi {

// Preferences kept in one JSON file. Every change rewrites the whole file through a temporary
// file in the same folder (fsynced, renamed over the old one, folder fsynced), so a crash leaves
// either the old file or the new one; temporary files that a crash left behind are removed at
// the next start. A symbolic link at the file's name is read through, and the first save replaces
// the link itself with the file, leaving what it led to as it is (the rule for stores of
// files/written_name.h); the log tells it once. A folder at the name (one that appeared after
// the start) refuses every save: changes then last for this run only, and the refusal is logged
// once, as is any other save that fails (a full disk).
//
// Only a regular file of at most `kLargestFile` bytes is read. Anything else at the file's name
// (a file that cannot be read or parsed, a larger one, a folder, a FIFO, a device) is moved
// aside (`<name>.corrupt-<UTC time>`) rather than overwritten later, and the store starts empty;
// an entry of unknown shape is skipped. Without a file (no home folder) the preferences live for
// this run only. A store that may not write (its folder took no files at start) reads its file
// and keeps every change in memory, leaving whatever lies in the folder as it is, until it is
// told that the folder takes files (`folderTakesFiles`).
class JsonFilePreferences final : public MemoryPreferences {
  public:
    // Far beyond what the preferences grow to in decades; a larger file is not Morvi's.
    static constexpr std::uintmax_t kLargestFile = 16 * 1024 * 1024;

    // `<the application's folder>/preferences.json`; nothing when there is no such folder.
    static std::optional<std::filesystem::path> defaultFile();

    explicit JsonFilePreferences(std::optional<std::filesystem::path> file = defaultFile(),
                                 bool writable = morvi_support_folder_writable());

    // Refuses, changing nothing, what the file could not hold: a non-finite double, or text or a
    // key that is not UTF-8.
    bool set(std::string_view key, PreferenceValue value) override;

    // The folder takes files again after it took none (at start, or when a save failed): from now
    // on every change is saved, and what the store holds is saved at once unless the last save
    // succeeded. A file found unreadable at start is moved aside first, as it would have been
    // then. False when that save fails.
    bool folderTakesFiles();

  protected:
    bool persist(const Values& values) override;

  private:
    void load();
    void setAside(std::string_view reason);

    std::optional<std::filesystem::path> file_;
    bool writable_;
    // Some change is held that the file does not have: the last save failed or none was allowed.
    bool unsaved_ = false;
    // Why the file could not be read at a start that could not move it aside; nothing otherwise.
    std::optional<std::string> unreadable_;
};

}  // namespace morvi
