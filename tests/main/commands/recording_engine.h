/*
 * Stands in for the engine behind the commands. Each action call is appended as text such as
 * snooze(1800) or sound(false, 3, 0.25, true), and each query returns a public answer field that
 * the test sets. The call list and the capture state sit behind one mutex because calls may arrive
 * from a worker thread, and calls() hands back a copy. Both capture calls note which thread made
 * them, and capture_set_allowed can be told to keep the old value.
 */
#pragma once

#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commands/engine_calls.h"

namespace morvi::test {

// The engine as the commands see it: every call is written down as "name(arguments)", answers
// are set by the test. Calls may come from a worker thread.
class RecordingEngine final : public commands::EngineCalls {
  public:
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void forget_calls() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

    std::string camera = "FaceTime-Kamera";
    // Returned by preview(true); reset it to test the path where the engine has no frame.
    std::optional<std::string> preview_text = std::string(R"({"jpeg":"AA=="})");
    std::optional<std::string> review_text;
    std::optional<std::string> detection_text;
    std::optional<std::string> sound_text;
    std::int32_t authorization = 1;
    bool present = true;
    bool stores_capture_setting = true;       // false: the engine keeps what it has
    std::thread::id capture_thread() const {  // the thread of the last capture call
        std::lock_guard lock(mutex_);
        return capture_thread_;
    }

    void start() override { record("start()"); }
    void choose_camera() override { record("choose_camera()"); }
    void pause() override { record("pause()"); }
    void snooze(double seconds) override { record("snooze", seconds); }
    void sensitivity(double radius) override { record("sensitivity", radius); }
    void quality(bool detail, bool fallback) override { record("quality", detail, fallback); }
    std::string camera_name() override { return camera; }
    void sound(bool enabled, std::int32_t preset, double volume, bool preview) override {
        record("sound", enabled, preset, volume, preview);
    }
    void detection_mode(std::int32_t mode) override { record("detection_mode", mode); }
    void reaction_speed(std::int32_t speed, double delay) override {
        record("reaction_speed", speed, delay);
    }
    void logging(bool enabled) override { record("logging", enabled); }
    // A preview that is not wanted always yields the text {}, whatever preview_text holds.
    std::optional<std::string> preview(bool wanted) override {
        record("preview", wanted);
        return wanted ? preview_text : std::optional<std::string>("{}");
    }
    std::optional<std::string> review() override { return review_text; }
    std::optional<std::string> detection_settings() override { return detection_text; }
    std::optional<std::string> sound_settings() override { return sound_text; }
    std::int32_t camera_authorization() override { return authorization; }
    bool camera_present() override { return present; }
    void open_camera_settings() override { record("open_camera_settings()"); }
    // Not recorded as a call, so calls() shows only the setter, but the reading thread is still
    // noted.
    bool capture_allowed() override {
        std::lock_guard lock(mutex_);
        capture_thread_ = std::this_thread::get_id();
        return allowed_;
    }
    // The call is recorded even when stores_capture_setting is false, so a test can tell a sent
    // setting apart from a stored one.
    void capture_set_allowed(bool value) override {
        record("capture_set_allowed", value);
        std::lock_guard lock(mutex_);
        capture_thread_ = std::this_thread::get_id();
        if (stores_capture_setting) {
            allowed_ = value;
        }
    }

  private:
    // The fold writes each value after the separator and only then sets the separator to a comma,
    // so the first value gets no leading comma. boolalpha prints flags as true and false, and
    // doubles use the stream's default form, so 0.25 stays 0.25 and 1800.0 prints as 1800.
    template <class... Values>
    void record(const char* name, Values... values) {
        std::ostringstream call;
        call << std::boolalpha << name << '(';
        const char* separator = "";
        ((call << separator << values, separator = ", "), ...);
        call << ')';
        std::lock_guard lock(mutex_);
        calls_.push_back(call.str());
    }
    void record(const char* call) {
        std::lock_guard lock(mutex_);
        calls_.emplace_back(call);
    }

    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::thread::id capture_thread_;
    bool allowed_ = true;
};

}  // namespace morvi::test
