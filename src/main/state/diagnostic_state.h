#pragma once

#include <optional>

#include "state/diagnostic_sample.h"
#include "state/guarded.h"
#include "state/monotonic_instant.h"

namespace morvi {

struct ReceivedDiagnosticSample {
    DiagnosticSample sample;
    std::optional<MonotonicInstant> arrived_at;
};

// The page's newest diagnostic sample, the whole record behind one mutex.
struct DiagnosticState {
    Guarded<ReceivedDiagnosticSample> newest;
};

}  // namespace morvi
