#include "fw/gtk/ending_signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include <glib-unix.h>

namespace morvi::fw {
namespace {

constexpr std::array<int, 3> kEndingSignals = {SIGTERM, SIGINT, SIGHUP};

sigset_t ending_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals) {
        sigaddset(&set, signal);
    }
    return set;
}

// Shared with the signal handler, which runs on whichever thread a signal lands on, at any moment:
// lock-free atomics only, set up before any constructor runs.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
constinit std::atomic<bool> arrived{false};
// What wakes the default main context once the signals are caught; -1 until then.
constinit std::atomic<int> wake_descriptor{-1};

void wake(int descriptor) {
    const std::uint64_t one = 1;
    // Fails only when the counter is full, and then the main context wakes anyway.
    [[maybe_unused]] const ssize_t written = write(descriptor, &one, sizeof one);
}

// Notes the signal and, once they are caught, wakes the main context. It notes before it looks
// for the wake-up, and catch_ending_signals sets the wake-up before it looks for a note: whatever
// the moment, one of the two sees the other's, so no signal is missed.
void note_signal(int) {
    const int saved = errno;
    arrived.store(true);
    if (const int descriptor = wake_descriptor.load(); descriptor >= 0) {
        wake(descriptor);
    }
    errno = saved;
}

// Reached on the thread that runs main and the default main context.
struct Catcher {
    bool catching = false;
    bool waiting = false;  // caught while there was no handler
    std::function<void()> handler;
};

// Never destroyed: a signal may still come in while the process exits.
Catcher& catcher() {
    static auto* const instance = new Catcher;
    return *instance;
}

gboolean on_wake(int descriptor, GIOCondition, gpointer) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t drained = read(descriptor, &count, sizeof count);
    if (!arrived.exchange(false)) {
        return G_SOURCE_CONTINUE;
    }
    Catcher& catching = catcher();
    if (catching.handler) {
        catching.handler();
    } else {
        catching.waiting = true;
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace

void hold_ending_signals() {
    struct sigaction noting {};
    noting.sa_handler = note_signal;
    noting.sa_mask = ending_set();
    noting.sa_flags = SA_RESTART;
    for (const int signal : kEndingSignals) {
        sigaction(signal, &noting, nullptr);
    }
    // A parent may have left them blocked; the threads started from here on inherit this mask.
    const sigset_t set = ending_set();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void catch_ending_signals() {
    Catcher& catching = catcher();
    if (catching.catching) {
        return;
    }
    catching.catching = true;
    hold_ending_signals();
    const int descriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (descriptor < 0) {
        // As GLib does where its own main context cannot wake: the process could not run anyway.
        g_error("cannot watch the signals that end the program: %s", std::strerror(errno));
    }
    // Never removed, like the disposition: the signals stay caught until the process has ended.
    g_unix_fd_add(descriptor, G_IO_IN, on_wake, nullptr);
    wake_descriptor.store(descriptor);
    // One that came while they were held comes in now.
    if (arrived.load()) {
        wake(descriptor);
    }
}

void on_ending_signal(std::function<void()> handler) {
    Catcher& catching = catcher();
    catching.handler = std::move(handler);
    if (catching.handler && catching.waiting) {
        catching.waiting = false;
        catching.handler();
    }
}

}  // namespace morvi::fw
