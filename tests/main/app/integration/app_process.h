#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include <gio/gio.h>

namespace morvi::test {

// The application running as a child process with the test's environment changes applied (the
// XDG folder variables removed unless the test sets them, so that HOME holds the application's
// folders); its output goes where the test's goes.
class AppProcess {
  public:
    // Variables mapped to nothing are removed from the environment.
    AppProcess(const std::string& program,
               const std::map<std::string, std::optional<std::string>>& environment);
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    void signal(int number);
    // The running application's process id; 0 once it has ended.
    int pid();
    // The exit code once the application ends; nothing when it does not end within `patience`
    // (it is then killed) or ends by a signal.
    std::optional<int> wait(std::chrono::seconds patience = std::chrono::seconds(30));

  private:
    GSubprocess* process_;
};

}  // namespace morvi::test
