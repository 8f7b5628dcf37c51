/*
 * Starts one endlessly spinning child process per online core, and on destruction kills and reaps
 * each of them so no zombie is left.
 */
#include "support/busy_cores.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace morvi::test {

BusyCores::BusyCores() {
    for (long i = 0, cores = sysconf(_SC_NPROCESSORS_ONLN); i < cores; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            // volatile keeps the compiler from removing the otherwise empty loop.
            volatile unsigned long spins = 0;
            for (;;) {
                spins = spins + 1;
            }
        }
        // A failed fork returns a negative value and is skipped, leaving fewer cores busy.
        if (child > 0) {
            children_.push_back(child);
        }
    }
}

BusyCores::~BusyCores() {
    for (const pid_t child : children_) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}

}  // namespace morvi::test
