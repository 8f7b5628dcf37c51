#pragma once

#include "base/sound_preferences.h"
#include "decision/detection_mode.h"
#include "decision/reaction_speed.h"
#include "preferences/preferences.h"

namespace morvi {

// The engine settings that survive a restart, as found at start-up. The sensitivity radius, the
// custom delay and the camera log switch are not among them: the main page pushes those at every
// launch.
struct StoredSettings {
    DetectionMode detectionMode = DetectionMode::mouth;
    ReactionSpeed reactionSpeed = ReactionSpeed::balanced;
    bool detail = false;
    bool fingerFallback = true;
    SoundPreferences soundPreferences;
};

// Values that are missing, of the wrong kind or out of range fall back to the defaults above.
// Restoring the reaction speed may write it back (and migrates the older stored scale once).
StoredSettings load_stored_settings(Preferences& preferences);

}  // namespace morvi
