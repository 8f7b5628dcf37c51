#pragma once

#include <filesystem>

#include "desktop/workspace.h"

typedef struct _GDBusConnection GDBusConnection;

namespace morvi {

// The desktop as GTK, logind and sysfs show it.
class LinuxWorkspace final : public Workspace {
  public:
    // `thermalRoot` holds the thermal zones; `privacySettings` is the program that shows the
    // desktop's camera privacy panel.
    explicit LinuxWorkspace(
        std::filesystem::path thermalRoot = "/sys/class/thermal",
        std::filesystem::path privacySettings = "/usr/bin/gnome-control-center");
    ~LinuxWorkspace() override;
    LinuxWorkspace(const LinuxWorkspace&) = delete;
    LinuxWorkspace& operator=(const LinuxWorkspace&) = delete;

    // GTK's switch for animations, off, doubles as the desktop's reduce-motion setting.
    bool reduceMotion() override;
    // logind's PrepareForSleep on the system bus; the handlers run on the thread that runs GLib's
    // default main context. Without a system bus there are simply no notifications.
    void observeSleep(std::function<void()> willSleep, std::function<void()> didWake) override;
    // Starts the privacy panel's camera page, with the file-creation mask the user started Morvi
    // with; nothing when the program is not installed.
    void openCameraPrivacySettings() override;
    // From the thermal zones' trip points; nominal when none can be read.
    std::int32_t thermalState() override;

  private:
    const std::filesystem::path thermalRoot_;
    const std::filesystem::path privacySettings_;
    GDBusConnection* systemBus_ = nullptr;
    unsigned subscription_ = 0;
};

}  // namespace morvi
