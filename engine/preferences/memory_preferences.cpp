/*
 * Keeps values in a map guarded by one mutex; set and remove change the map, count the write and
 * call persist while still holding the lock, so saves see a consistent map and run one at a time.
 */
#include "preferences/memory_preferences.h"

namespace morvi {

std::optional<PreferenceValue> MemoryPreferences::get(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

bool MemoryPreferences::set(std::string_view key, PreferenceValue value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), std::move(value));
    ++writes_;
    return persist(values_);
}

bool MemoryPreferences::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    // Removing an absent key succeeds without counting a write or persisting.
    if (it == values_.end())
        return true;
    values_.erase(it);
    ++writes_;
    return persist(values_);
}

int MemoryPreferences::writeCount() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

bool MemoryPreferences::persist(const Values&) {
    return true;
}

}  // namespace morvi
