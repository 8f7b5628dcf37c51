/*
 * Checks two steps of the thermal state: thermalStateOf maps zones to the level of the highest
 * trip type reached in any zone, and readThermalZones builds those zones from a sysfs-style
 * folder. Temperatures are millidegrees Celsius, as sysfs reports them. LinuxWorkspace built on a
 * folder ties the two together.
 */
#include "desktop/thermal_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "desktop/linux_workspace.h"
#include "support/temp_folder.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;

TEST(ThermalState, TheHighestTripPointReachedInAnyZone) {
    // Trip types rank active as 1, passive as 2, and hot and critical both as 3.
    const ThermalTrip active{60'000, "active"};
    const ThermalTrip passive{85'000, "passive"};
    const ThermalTrip hot{95'000, "hot"};
    const ThermalTrip critical{105'000, "critical"};
    const std::vector<ThermalTrip> all = {active, passive, hot, critical};
    struct Case {
        const char* name;
        std::vector<ThermalZone> zones;
        std::int32_t expected;
    };
    // Reaching a trip's temperature counts, as 60'000 and 95'000 show; trip temperatures of zero
    // or below are ignored, and types outside the four count as 0.
    const std::vector<Case> cases = {
        {"no zone", {}, 0},
        {"cool", {{45'000, all}}, 0},
        {"fans on", {{60'000, all}}, 1},
        {"throttling", {{90'000, all}}, 2},
        {"hot", {{95'000, all}}, 3},
        {"critical", {{110'000, all}}, 3},
        {"the hottest zone counts", {{45'000, all}, {86'000, all}}, 2},
        {"unset trip points are ignored", {{45'000, {{0, "critical"}, {-273'000, "hot"}}}}, 0},
        {"unknown trip types count for nothing", {{99'000, {{50'000, "fancy"}}}}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thermalStateOf(c.zones), c.expected) << c.name;
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream{file} << text;
}

TEST(ThermalState, ReadFromSysfsSkippingWhatCannotBeRead) {
    TempFolder root;
    write(root.path() / "thermal_zone0" / "temp", "52000\n");
    write(root.path() / "thermal_zone0" / "trip_point_0_temp", "50000\n");
    write(root.path() / "thermal_zone0" / "trip_point_0_type", "active\n");
    write(root.path() / "thermal_zone0" / "trip_point_1_temp", "90000\n");
    write(root.path() / "thermal_zone0" / "trip_point_1_type", "passive\n");
    // A zone whose temperature cannot be parsed is dropped whole, its critical trip included, so
    // only one zone remains.
    write(root.path() / "thermal_zone1" / "temp", "unreadable\n");
    write(root.path() / "thermal_zone1" / "trip_point_0_temp", "1000\n");
    write(root.path() / "thermal_zone1" / "trip_point_0_type", "critical\n");
    // Only folders named as thermal zones are read; a cooling device with a temp file does not
    // count.
    write(root.path() / "cooling_device0" / "temp", "99000\n");

    const auto zones = readThermalZones(root.path());
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0].temperature, 52'000);
    EXPECT_EQ(zones[0].trips.size(), 2u);
    // Zone 0 at 52'000 has passed its 50'000 active trip but not its 90'000 passive one, so the
    // state is 1; a missing folder gives 0.
    EXPECT_EQ(LinuxWorkspace(root.path()).thermalState(), 1);
    EXPECT_EQ(LinuxWorkspace(root.path() / "missing").thermalState(), 0);
}

}  // namespace
}  // namespace morvi
