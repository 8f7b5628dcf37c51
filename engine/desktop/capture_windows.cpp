#include "desktop/capture_windows.h"

#include <vector>

#include "base/capture_policy.h"

namespace morvi {

namespace {

std::vector<std::function<void(bool)>>& hooks() {
    // Never destroyed: windows may still be told about the policy while the process exits.
    static auto* const all = new std::vector<std::function<void(bool)>>;
    return *all;
}

}  // namespace

void addCaptureWindows(std::function<void(bool allowed)> apply) {
    hooks().push_back(std::move(apply));
}

void setCaptureAllowed(bool allowed) {
    CapturePolicy::allowed = allowed;
    for (const auto& apply : hooks())
        apply(allowed);
}

}  // namespace morvi
