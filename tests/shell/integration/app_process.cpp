/*
 * Runs a program as a child process for integration tests, with chosen environment variables set
 * or removed, and lets a test send it signals and wait for its exit code. Construction starts the
 * process or throws. wait gives up after 30 seconds by killing the child. The destructor kills any
 * child still running and reaps it, so a failing test leaves none behind.
 */
#include "app_process.h"

#include <chrono>
#include <future>
#include <stdexcept>

namespace morvi::test {

AppProcess::AppProcess(const std::string& program,
                       const std::map<std::string, std::optional<std::string>>& environment) {
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
    for (const auto& [name, value] : environment) {
        // A present value sets the variable, replacing any inherited one; an empty optional
        // removes it from the child's environment.
        if (value) {
            g_subprocess_launcher_setenv(launcher, name.c_str(), value->c_str(), TRUE);
        } else {
            g_subprocess_launcher_unsetenv(launcher, name.c_str());
        }
    }
    GError* error = nullptr;
    // The argument list ends at the first null, so the program runs with no arguments.
    process_ = g_subprocess_launcher_spawn(launcher, &error, program.c_str(), nullptr);
    g_object_unref(launcher);
    if (process_ == nullptr) {
        // The message is copied before the error that owns it is freed.
        const std::string reason = error->message;
        g_error_free(error);
        throw std::runtime_error("could not start " + program + ": " + reason);
    }
}

AppProcess::~AppProcess() {
    // Still running only when a test failed early; it must not outlive the test.
    if (g_subprocess_get_identifier(process_) != nullptr) {
        g_subprocess_force_exit(process_);
    }
    g_subprocess_wait(process_, nullptr, nullptr);
    g_object_unref(process_);
}

void AppProcess::signal(int number) {
    g_subprocess_send_signal(process_, number);
}

std::optional<int> AppProcess::wait() {
    // Waiting on another thread is what lets the 30-second timeout below bound a child that never
    // exits.
    auto ended = std::async(std::launch::async,
                            [this] { return g_subprocess_wait(process_, nullptr, nullptr); });
    if (ended.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // Killing the child makes the pending wait return, and the thread must finish before the
        // future and this object can go away.
        g_subprocess_force_exit(process_);
        ended.wait();
        return std::nullopt;
    }
    // A child ended by a signal, the forced exit included, has no exit status, so the result is
    // empty.
    if (!g_subprocess_get_if_exited(process_)) {
        return std::nullopt;
    }
    return g_subprocess_get_exit_status(process_);
}

}  // namespace morvi::test
