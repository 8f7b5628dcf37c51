#pragma once

#include <unistd.h>

#include <csignal>

namespace morvi::test {

// Ends the test process if what it guards does not return: a hang must fail, not stall the run.
class HangGuard {
  public:
    explicit HangGuard(unsigned seconds) {
        std::signal(SIGALRM, [](int) {
            static const char message[] = "hung: the call under test did not return\n";
            (void)!write(STDERR_FILENO, message, sizeof message - 1);
            _exit(1);
        });
        alarm(seconds);
    }
    ~HangGuard() {
        alarm(0);
        std::signal(SIGALRM, SIG_DFL);
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

}  // namespace morvi::test
