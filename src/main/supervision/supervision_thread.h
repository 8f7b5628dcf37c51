#pragma once

#include <chrono>

#include "supervision/supervisor.h"

namespace morvi::supervision {

// Runs the supervisor on a detached thread until the process exits: sleep one period, supervise,
// again; the period grows by the time each pass takes and nothing is caught up. The records and
// hooks it reaches must outlive the process's threads (they are never released).
void start_supervision_thread(Supervisor supervisor,
                              std::chrono::milliseconds period = std::chrono::seconds(1));

}  // namespace morvi::supervision
