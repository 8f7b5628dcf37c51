/*
 * Reads each engine setting from the preferences into a StoredSettings that starts at its
 * defaults. A missing key keeps the default, and an undecodable mode or sound value falls back to
 * one.
 */
#include "core/stored_settings.h"

#include <string_view>

#include "base/engine_keys.h"

namespace morvi {

StoredSettings load_stored_settings(Preferences& preferences) {
    StoredSettings settings;
    if (auto raw = preferences.getWholeNumber(kDetectionModeKey)) {
        settings.detectionMode = detection_mode_from_raw(*raw).value_or(DetectionMode::mouth);
    }
    settings.reactionSpeed = restore(preferences);
    settings.detail = preferences.getBool(kDetailKey).value_or(false);
    settings.fingerFallback = preferences.getBool(kFallbackKey).value_or(true);
    if (auto data = preferences.getData(kSoundKey)) {
        // The stored bytes are read as text of exactly their length, with no terminator needed.
        const std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
        settings.soundPreferences = SoundPreferences::decode(text).value_or(SoundPreferences{});
    }
    return settings;
}

}  // namespace morvi
