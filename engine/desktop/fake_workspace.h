#pragma once

#include <functional>

#include "desktop/workspace.h"

namespace morvi {

// A desktop for tests: settings the test chooses, sleep and wake when the test says so, and a
// count of the privacy settings it was asked to open. One thread only.
class FakeWorkspace final : public Workspace {
  public:
    bool reduceMotion() override { return reduceMotion_; }
    void observeSleep(std::function<void()> willSleep, std::function<void()> didWake) override {
        willSleep_ = std::move(willSleep);
        didWake_ = std::move(didWake);
    }
    void openCameraPrivacySettings() override { ++privacySettingsOpened_; }
    std::int32_t thermalState() override { return thermalState_; }

    void setReduceMotion(bool reduceMotion) { reduceMotion_ = reduceMotion; }
    void setThermalState(std::int32_t state) { thermalState_ = state; }
    void sleep() {
        if (willSleep_)
            willSleep_();
    }
    void wake() {
        if (didWake_)
            didWake_();
    }
    int privacySettingsOpened() const { return privacySettingsOpened_; }

  private:
    bool reduceMotion_ = false;
    std::int32_t thermalState_ = 0;
    std::function<void()> willSleep_;
    std::function<void()> didWake_;
    int privacySettingsOpened_ = 0;
};

}  // namespace morvi
