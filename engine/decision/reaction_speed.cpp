#include "decision/reaction_speed.h"

namespace morvi {

namespace {

constexpr std::string_view kSpeedKey = "morvi.native.reaction-speed.v1";
constexpr std::string_view kMigratedKey = "morvi.native.reaction-speed.migrated.v2";
constexpr std::string_view kCameraKey = "morvi.native.camera.v1";
constexpr std::string_view kDetectionModeKey = "morvi.native.detection-mode.v1";

// Values stored before the migration follow the older scale.
ReactionSpeed unmigrated_speed(const Preferences& preferences) {
    if (auto old = preferences.getWholeNumber(kSpeedKey)) {
        return *old == 0 || *old == 1 ? ReactionSpeed::fast : ReactionSpeed::balanced;
    }
    // An existing installation without a stored speed ran with the default hold of its mode, which
    // is fast's in face mode.
    if (preferences.contains(kCameraKey) || preferences.contains(kDetectionModeKey)) {
        return preferences.getWholeNumber(kDetectionModeKey).value_or(0) == 1
                   ? ReactionSpeed::fast
                   : ReactionSpeed::balanced;
    }
    return ReactionSpeed::balanced;
}

}  // namespace

std::optional<ReactionSpeed> reaction_speed_from_raw(std::int64_t raw) {
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return static_cast<ReactionSpeed>(raw);
}

ReactionSpeed restore(Preferences& preferences) {
    if (preferences.getBool(kMigratedKey).value_or(false)) {
        if (auto stored = preferences.getWholeNumber(kSpeedKey)) {
            if (auto speed = reaction_speed_from_raw(*stored))
                return *speed;
        }
        preferences.set(kSpeedKey, std::int64_t{1});
        return ReactionSpeed::balanced;
    }
    const ReactionSpeed speed = unmigrated_speed(preferences);
    preferences.set(kSpeedKey, static_cast<std::int64_t>(speed));
    preferences.set(kMigratedKey, true);
    return speed;
}

}  // namespace morvi
