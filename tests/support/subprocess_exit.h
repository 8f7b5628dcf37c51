#pragma once

#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gio/gio.h>

namespace morvi::test {

// Starts the command (a program and its arguments) through the launcher, which it releases; when
// the program cannot start, throws naming `what` and the reason.
inline GSubprocess* spawn(GSubprocessLauncher* launcher, const std::vector<std::string>& command,
                          const std::string& what) {
    std::vector<const char*> argv;
    for (const std::string& word : command) {
        argv.push_back(word.c_str());
    }
    argv.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    if (process == nullptr) {
        const std::string reason = error->message;
        g_error_free(error);
        throw std::runtime_error("could not start " + what + ": " + reason);
    }
    return process;
}

// The child's exit code once it ends; nothing when it does not end within `patience` (it is
// then killed) or ends by a signal.
inline std::optional<int> wait_for_exit(GSubprocess* process, std::chrono::seconds patience) {
    auto ended = std::async(std::launch::async,
                            [process] { return g_subprocess_wait(process, nullptr, nullptr); });
    if (ended.wait_for(patience) != std::future_status::ready) {
        g_subprocess_force_exit(process);
        ended.wait();
        return std::nullopt;
    }
    if (!g_subprocess_get_if_exited(process)) {
        return std::nullopt;
    }
    return g_subprocess_get_exit_status(process);
}

// A child still running when its test ends (a test that failed early) must not outlive it.
inline void end_and_reap(GSubprocess* process) {
    if (g_subprocess_get_identifier(process) != nullptr) {
        g_subprocess_force_exit(process);
    }
    g_subprocess_wait(process, nullptr, nullptr);
}

}  // namespace morvi::test
