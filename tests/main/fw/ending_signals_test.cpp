#include "fw/gtk/ending_signals.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <glib-unix.h>
#include <gtest/gtest.h>

namespace morvi::fw {
namespace {

// The wait status of a child process that raises the signal while it holds the ending signals,
// then catches them and lets the main context take the signal in before it sets a handler: it
// exits with 0 when the handler gets the signal, with 1 when not.
int status_after_raising_while_held(int signal) {
    const pid_t child = fork();
    if (child == 0) {
        hold_ending_signals();
        raise(signal);
        catch_ending_signals();
        // A source of the child's own for the same signal tells when the main context has taken it
        // in: both are made ready together and run in the same turn or in the ones right after.
        bool seen = false;
        g_unix_signal_add(
            signal,
            [](gpointer flag) -> gboolean {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_CONTINUE;
            },
            &seen);
        while (!seen) {
            g_main_context_iteration(nullptr, TRUE);
        }
        while (g_main_context_pending(nullptr)) {
            g_main_context_iteration(nullptr, FALSE);
        }
        bool handed = false;
        on_ending_signal([&handed] { handed = true; });
        _exit(handed ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return status;
}

// The session's end, Ctrl+C and a closed terminal in the first moment of a start: held, each ends
// nothing, and still reaches the application once it has a handler.
TEST(EndingSignals, OneRaisedWhileHeldReachesTheHandlerSetLater) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const int status = status_after_raising_while_held(signal);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by " << strsignal(WTERMSIG(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the handler never got it";
    }
}

}  // namespace
}  // namespace morvi::fw
