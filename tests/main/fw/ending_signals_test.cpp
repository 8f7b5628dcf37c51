#include "fw/gtk/ending_signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <glib.h>
#include <gtest/gtest.h>

namespace morvi::fw {
namespace {

void* wait_for_good(void*) {
    for (;;) {
        pause();
    }
    return nullptr;
}

// The wait status of a child process that, as a library's constructor can, starts a thread that
// blocks no signal, then holds the ending signals and sends the signal to the whole process. The
// thread that holds them blocks it, so that it lands on the other thread. The child then catches
// them and lets the main context take the signal in before it sets a handler: it exits with 0 when
// the handler gets the signal, with 1 when it never does.
int status_after_a_signal_to_the_process_while_held(int signal) {
    const pid_t child = fork();
    if (child == 0) {
        pthread_t early;
        if (pthread_create(&early, nullptr, wait_for_good, nullptr) != 0) {
            _exit(2);
        }
        hold_ending_signals();
        sigset_t ending;
        sigemptyset(&ending);
        sigaddset(&ending, signal);
        pthread_sigmask(SIG_BLOCK, &ending, nullptr);
        kill(getpid(), signal);
        catch_ending_signals();
        // A limit only against a signal that never comes in.
        g_timeout_add_seconds(
            120, [](gpointer) -> gboolean { _exit(1); }, nullptr);
        bool handed = false;
        while (!handed) {
            g_main_context_iteration(nullptr, TRUE);
            on_ending_signal([&handed] { handed = true; });
            on_ending_signal(nullptr);
        }
        _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return status;
}

// The session's end, Ctrl+C and a closed terminal in the first moment of a start, sent to the
// process while a thread that blocks nothing runs beside the one that starts: held, each ends
// nothing, and still reaches the application once it has a handler.
TEST(EndingSignals, OneSentToTheProcessWhileHeldReachesTheHandlerSetLater) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const int status = status_after_a_signal_to_the_process_while_held(signal);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by " << strsignal(WTERMSIG(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the handler never got it";
    }
}

}  // namespace
}  // namespace morvi::fw
