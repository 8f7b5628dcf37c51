/*
 * Forwards each EngineCalls method to the engine's flat C function of the same purpose, passing
 * bools as 1 or 0 and reading non-zero results as true. Texts the engine returns are handed back
 * for freeing: the JSON texts through take_string, and the camera name by copying it and freeing
 * it here.
 */
#include "commands/native_engine_calls.h"

#include "morvi_native.h"
#include "native/take_string.h"

namespace morvi::commands {
namespace {

// A null pointer means the engine gave no text; it becomes absent and never reaches take_string.
std::optional<std::string> engine_text(char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    return native_bridge::take_string(text);
}

}  // namespace

void NativeEngineCalls::start() {
    morvi_native_start();
}

void NativeEngineCalls::choose_camera() {
    morvi_native_choose_camera();
}

void NativeEngineCalls::pause() {
    morvi_native_pause();
}

void NativeEngineCalls::snooze(double seconds) {
    morvi_native_snooze(seconds);
}

void NativeEngineCalls::sensitivity(double radius) {
    morvi_native_sensitivity(radius);
}

void NativeEngineCalls::quality(bool detail, bool fallback) {
    // Both flags go to the engine as 1 or 0.
    morvi_native_quality(detail ? 1 : 0, fallback ? 1 : 0);
}

std::string NativeEngineCalls::camera_name() {
    // Null becomes the empty name. Otherwise the text is copied before morvi_native_free_string
    // releases the engine's buffer, so the copy outlives it.
    char* name = morvi_native_camera_name();
    if (name == nullptr) {
        return {};
    }
    std::string copy(name);
    morvi_native_free_string(name);
    return copy;
}

void NativeEngineCalls::sound(bool enabled, std::int32_t preset, double volume, bool preview) {
    morvi_native_sound(enabled ? 1 : 0, preset, volume, preview ? 1 : 0);
}

void NativeEngineCalls::detection_mode(std::int32_t mode) {
    morvi_native_detection_mode(mode);
}

void NativeEngineCalls::reaction_speed(std::int32_t speed, double custom_delay) {
    morvi_native_reaction_speed(speed, custom_delay);
}

void NativeEngineCalls::logging(bool enabled) {
    morvi_native_logging(enabled ? 1 : 0);
}

std::optional<std::string> NativeEngineCalls::preview(bool wanted) {
    return engine_text(morvi_native_preview(wanted ? 1 : 0));
}

std::optional<std::string> NativeEngineCalls::review() {
    return engine_text(morvi_native_review());
}

std::optional<std::string> NativeEngineCalls::detection_settings() {
    return engine_text(morvi_native_detection_settings());
}

std::optional<std::string> NativeEngineCalls::sound_settings() {
    return engine_text(morvi_native_sound_settings());
}

std::int32_t NativeEngineCalls::camera_authorization() {
    // Passed through unchanged, with no check of its range.
    return morvi_camera_authorization();
}

bool NativeEngineCalls::camera_present() {
    // Any non-zero answer counts as a connected camera.
    return morvi_camera_present() != 0;
}

void NativeEngineCalls::open_camera_settings() {
    morvi_open_camera_settings();
}

bool NativeEngineCalls::capture_allowed() {
    // Any non-zero answer counts as allowed.
    return morvi_capture_allowed() != 0;
}

void NativeEngineCalls::capture_set_allowed(bool allowed) {
    morvi_capture_set_allowed(allowed ? 1 : 0);
}

}  // namespace morvi::commands
