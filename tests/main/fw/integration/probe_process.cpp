/*
 * Runs the probe as a child process with stdin and stdout piped, and starts a reader thread that
 * collects each stdout line into a shared, mutex-guarded list. Tests then call await() to pick
 * lines by prefix, or send() to write commands to the probe's stdin. The reader wakes waiters
 * through a condition variable and sets an end flag when the probe's output closes. The destructor
 * ends the probe before joining the reader, then releases the process object.
 */
#include "probe_process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "support/subprocess_exit.h"

namespace morvi::test {
namespace {

// Bounds both a whole await() call and wait(), not each single line.
constexpr auto kPatience = std::chrono::seconds(30);

}  // namespace

ProbeProcess::ProbeProcess(const std::string& program, const std::string& home,
                           const std::map<std::string, std::string>& environment,
                           const std::string& error_log, const std::vector<std::string>& runner) {
    // These two pipes are what send() and read_lines() use.
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
        G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE));
    g_subprocess_launcher_setenv(launcher, "HOME", home.c_str(), TRUE);
    // Whatever a library drops into its working folder stays in the test's home too.
    g_subprocess_launcher_set_cwd(launcher, home.c_str());
    // The XDG folders are the defaults inside that HOME, whatever the caller's desktop sets.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        g_subprocess_launcher_unsetenv(launcher, name);
    }
    // Applied after the unsets with overwrite on, so a caller can set an XDG folder or even
    // replace HOME.
    for (const auto& [name, value] : environment) {
        g_subprocess_launcher_setenv(launcher, name.c_str(), value.c_str(), TRUE);
    }
    if (!error_log.empty()) {
        g_subprocess_launcher_set_stderr_file_path(launcher, error_log.c_str());
    }
    // Named from the test's working folder, not the probe's.
    std::vector<std::string> command = runner;
    command.push_back(std::filesystem::absolute(program).string());
    process_ = spawn(launcher, command, "the probe");
    // Started only once process_ is set, since the thread reads its stdout pipe.
    reader_ = std::thread([this] { read_lines(); });
}

ProbeProcess::~ProbeProcess() {
    end_and_reap(process_);
    // The reader returns only at the end of the probe's output, and it uses process_, so the
    // object is released after the join.
    reader_.join();
    g_object_unref(process_);
}

void ProbeProcess::read_lines() {
    GDataInputStream* input = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
    // Returns null at end of stream or on error, which ends the loop.
    while (char* line = g_data_input_stream_read_line(input, nullptr, nullptr, nullptr)) {
        std::cerr << "probe: " << line << '\n';
        {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
            // awaited_ stays index-aligned with lines_, one flag per line.
            awaited_.push_back(false);
        }
        g_free(line);
        arrived_.notify_all();
    }
    g_object_unref(input);
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    // Without this, a waiter would sit out the full deadline after the probe has ended.
    arrived_.notify_all();
}

std::optional<std::string> ProbeProcess::await(const std::string& prefix) {
    std::unique_lock lock(mutex_);
    // The deadline is fixed once per call, so wakeups for lines that do not match do not extend
    // it.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (true) {
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            // Each line matches at most one await. After "ready" is taken once, a second
            // await("ready") waits for a new line.
            if (!awaited_[i] && lines_[i].starts_with(prefix)) {
                awaited_[i] = true;
                return lines_[i];
            }
        }
        // ended_ is checked after the scan, so lines that came before the end are still found.
        if (ended_ || arrived_.wait_until(lock, deadline) == std::cv_status::timeout) {
            return std::nullopt;
        }
    }
}

std::vector<std::string> ProbeProcess::lines() {
    std::lock_guard lock(mutex_);
    return lines_;
}

void ProbeProcess::send(const std::string& line) {
    const std::string text = line + "\n";
    g_output_stream_write_all(g_subprocess_get_stdin_pipe(process_), text.data(), text.size(),
                              nullptr, nullptr, nullptr);
    // Flushing hands the line over at once instead of when a buffer fills.
    g_output_stream_flush(g_subprocess_get_stdin_pipe(process_), nullptr, nullptr);
}

int ProbeProcess::pid() {
    const char* identifier = g_subprocess_get_identifier(process_);
    // The identifier is the pid as decimal text and is null once the probe has exited, which gives
    // 0.
    return identifier == nullptr ? 0 : std::atoi(identifier);
}

void ProbeProcess::signal(int number) {
    g_subprocess_send_signal(process_, number);
}

std::optional<int> ProbeProcess::wait() {
    return wait_for_exit(process_, kPatience);
}

}  // namespace morvi::test
