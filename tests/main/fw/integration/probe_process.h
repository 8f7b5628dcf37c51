#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>

namespace morvi::test {

// The probe program running as a child process with its own HOME; its stdout lines are
// collected as they come.
class ProbeProcess {
  public:
    ProbeProcess(const std::string& program, const std::string& home);
    ~ProbeProcess();
    ProbeProcess(const ProbeProcess&) = delete;
    ProbeProcess& operator=(const ProbeProcess&) = delete;

    // The first line not awaited before that begins with the prefix; nothing when none comes
    // before the probe ends or a long while passes.
    std::optional<std::string> await(const std::string& prefix);
    // Every line received so far.
    std::vector<std::string> lines();
    void send(const std::string& line);
    void signal(int number);
    // The running probe's process id; 0 once it has ended.
    int pid();
    // The exit code once the probe ends; nothing when it does not end on its own or ends by a
    // signal.
    std::optional<int> wait();

  private:
    void read_lines();

    GSubprocess* process_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::string> lines_;
    std::vector<bool> awaited_;
    bool ended_ = false;
};

}  // namespace morvi::test
