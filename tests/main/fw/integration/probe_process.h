#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>

namespace morvi::test {

// The probe program running as a child process in its own HOME (also its working folder), holding
// the XDG folders at their defaults; its stdout lines are collected as they come.
class ProbeProcess {
  public:
    // Besides HOME the probe gets the variables in `environment`; its standard error goes to the
    // file `error_log` when one is named, else where the test's goes. When a runner is named (a
    // program with its arguments before the probe's path: a tracer), it runs the probe.
    ProbeProcess(const std::string& program, const std::string& home,
                 const std::map<std::string, std::string>& environment = {},
                 const std::string& error_log = {}, const std::vector<std::string>& runner = {});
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
