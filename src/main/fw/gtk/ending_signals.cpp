#include "fw/gtk/ending_signals.h"

#include <pthread.h>
#include <signal.h>

#include <array>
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

gboolean on_signal(gpointer) {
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
    const sigset_t set = ending_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void catch_ending_signals() {
    Catcher& catching = catcher();
    if (catching.catching) {
        return;
    }
    catching.catching = true;
    // Never removed: once a signal's last source goes, GLib gives it its default action back.
    for (const int signal : kEndingSignals) {
        g_unix_signal_add(signal, on_signal, nullptr);
    }
    // What came while they were held comes in now, to the sources.
    const sigset_t set = ending_set();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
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
