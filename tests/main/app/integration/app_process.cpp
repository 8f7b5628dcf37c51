/*
 * Runs the application as a GSubprocess whose environment is first stripped of the XDG data, cache
 * and runtime variables and then changed by the test's map. The object owns the subprocess: the
 * destructor ends and reaps it before releasing it, and pid, signal and wait all act on that same
 * handle.
 */
#include "app_process.h"

#include <chrono>
#include <cstdlib>

#include "support/subprocess_exit.h"

namespace morvi::test {

AppProcess::AppProcess(const std::string& program,
                       const std::map<std::string, std::optional<std::string>>& environment) {
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
    // The XDG variables are removed before the test's map is applied, so any value the test sets
    // for them wins.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        g_subprocess_launcher_unsetenv(launcher, name);
    }
    for (const auto& [name, value] : environment) {
        if (value) {
            g_subprocess_launcher_setenv(launcher, name.c_str(), value->c_str(), TRUE);
        } else {
            g_subprocess_launcher_unsetenv(launcher, name.c_str());
        }
    }
    process_ = spawn(launcher, {program}, program);
}

// The process is ended and reaped before the last reference to it is dropped.
AppProcess::~AppProcess() {
    end_and_reap(process_);
    g_object_unref(process_);
}

int AppProcess::pid() {
    const char* identifier = g_subprocess_get_identifier(process_);
    // The identifier is null once the process has ended, which yields 0; otherwise it holds the
    // decimal pid.
    return identifier == nullptr ? 0 : std::atoi(identifier);
}

void AppProcess::signal(int number) {
    g_subprocess_send_signal(process_, number);
}

std::optional<int> AppProcess::wait(std::chrono::seconds patience) {
    return wait_for_exit(process_, patience);
}

}  // namespace morvi::test
