#pragma once

#include <filesystem>

#include "platform/memory_preferences.h"

namespace morvi {

// Preferences kept in one JSON file. Every change rewrites the whole file through a temporary
// file in the same folder (fsynced, renamed over the old one, folder fsynced), so a crash leaves
// either the old file or the new one.
//
// A file that cannot be read or parsed is moved aside (`<name>.corrupt-<UTC time>`) rather than
// overwritten later, and the store starts empty; an entry of unknown shape is skipped.
class JsonFilePreferences final : public MemoryPreferences {
  public:
    // `<application support>/Morvi/preferences.json`
    static std::filesystem::path defaultFile();

    explicit JsonFilePreferences(std::filesystem::path file = defaultFile());

    // Refuses, changing nothing, what the file could not hold: a non-finite double, or text or a
    // key that is not UTF-8.
    bool set(std::string_view key, PreferenceValue value) override;

  protected:
    bool persist(const Values& values) override;

  private:
    void load();
    void setAside(std::string_view reason);

    std::filesystem::path file_;
};

}  // namespace morvi
