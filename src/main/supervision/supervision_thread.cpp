/*
 * Moves the Supervisor into a lambda on a new thread that is detached at once, so no caller can
 * join or stop it.
 */
#include "supervision/supervision_thread.h"

#include <thread>
#include <utility>

namespace morvi::supervision {

void start_supervision_thread(Supervisor supervisor, std::chrono::milliseconds period) {
    std::thread([supervisor = std::move(supervisor), period]() mutable {
        while (true) {
            std::this_thread::sleep_for(period);
            supervisor.supervise_once();
        }
    }).detach();
}

}  // namespace morvi::supervision
