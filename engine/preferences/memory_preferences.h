#pragma once

#include <map>
#include <mutex>
#include <string>

#include "preferences/preferences.h"

namespace morvi {

// Preferences kept in memory only; for tests, and the base of the file-backed store.
class MemoryPreferences : public Preferences {
  public:
    std::optional<PreferenceValue> get(std::string_view key) const override;
    bool set(std::string_view key, PreferenceValue value) override;
    bool remove(std::string_view key) override;

    // How many writes (set or remove) reached the store; lets tests see that nothing was written.
    int writeCount() const;

  protected:
    using Values = std::map<std::string, PreferenceValue, std::less<>>;
    // Called under the lock after every change; false means the change could not be persisted.
    virtual bool persist(const Values& values);

    mutable std::mutex mutex_;
    Values values_;
    int writes_ = 0;
};

}  // namespace morvi
