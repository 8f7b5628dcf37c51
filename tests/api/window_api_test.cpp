// The camera and window functions of the shipped library on a machine without a display.

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "camera/linux_device_operations.h"
#include "morvi_native.h"

namespace morvi {
namespace {

// Skipped where /dev has video nodes, since the results would then depend on the hardware present.
TEST(CaptureCApi, WithoutVideoNodesTheCameraCountsAsAllowedButMissing) {
    if (!videoNodes("/dev").empty())
        GTEST_SKIP() << "this machine has video nodes";
    EXPECT_EQ(morvi_camera_authorization(), 1);
    EXPECT_EQ(morvi_camera_present(), 0);
}

TEST(CaptureCApi, TheBackgroundNoticeIsPostedAndItsFlagStoredEvenWithoutADisplay) {
    const std::filesystem::path file = std::filesystem::path{std::getenv("HOME")} / ".local" /
                                       "share" / "morvi" / "preferences.json";
    // The preferences file under HOME is removed first, so the check passes only if the notice
    // writes the flag anew.
    std::filesystem::remove(file);
    morvi_background_notice();
    // Dispatches pending default-context sources without blocking until none is ready, so the
    // posted notice runs on this thread.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::ifstream in{file};
    // Parsed without exceptions; a missing or broken file gives a discarded value instead of
    // throwing.
    const auto stored = nlohmann::json::parse(in, nullptr, false);
    EXPECT_EQ(stored.value("morvi.background.explained.v1", false), true) << stored.dump();
}

}  // namespace
}  // namespace morvi
