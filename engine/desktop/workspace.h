#pragma once

#include <cstdint>
#include <functional>

namespace morvi {

// What the engine learns from and asks of the desktop.
class Workspace {
  public:
    virtual ~Workspace() = default;

    // UI thread: whether the user asked the desktop for less motion.
    virtual bool reduceMotion() = 0;
    // Sets the handlers for system sleep and wake, once. They run on some other thread (the UI
    // thread's loop) and should only post work. No notifications may ever come.
    virtual void observeSleep(std::function<void()> willSleep, std::function<void()> didWake) = 0;
    // UI thread: shows the desktop's camera privacy settings where it has them.
    virtual void openCameraPrivacySettings() = 0;
    // Any thread: 0 nominal, 1 fair, 2 serious, 3 critical.
    virtual std::int32_t thermalState() = 0;
};

}  // namespace morvi
