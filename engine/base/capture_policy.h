#pragma once

namespace morvi {

// Whether the application's windows may appear in screenshots and screen recordings. False at
// every launch and never stored; only the UI thread reads or writes it.
struct CapturePolicy {
    static inline bool allowed = false;
};

}  // namespace morvi
