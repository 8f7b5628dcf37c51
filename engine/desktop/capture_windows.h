#pragma once

#include <functional>

namespace morvi {

// How the capture policy reaches the application's windows. Whoever owns windows (the shell,
// the cue panel) adds a hook that applies the policy to every window it has at that moment.
// X11 cannot keep a window out of screen captures, so the hooks keep the flag and apply
// nothing. UI thread only.
void addCaptureWindows(std::function<void(bool allowed)> apply);

// Sets CapturePolicy::allowed and hands it to every hook, in the order they were added.
void setCaptureAllowed(bool allowed);

}  // namespace morvi
