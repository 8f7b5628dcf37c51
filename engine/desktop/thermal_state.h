#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace morvi {

struct ThermalTrip {
    std::int64_t temperature = 0;  // millidegrees Celsius
    std::string type;              // "active", "passive", "hot" or "critical"
};

struct ThermalZone {
    std::int64_t temperature = 0;  // millidegrees Celsius
    std::vector<ThermalTrip> trips;
};

// The highest state any zone has reached: a zone at or above an active trip point (fans) is
// fair (1), at a passive one (throttling) serious (2), at a hot or critical one critical (3).
// Trip points at or below 0 are unset and ignored. No zone at all is nominal (0).
std::int32_t thermalStateOf(const std::vector<ThermalZone>& zones);

// The zones under `root` (normally /sys/class/thermal) whose temperature can be read, with the
// trip points that can be read.
std::vector<ThermalZone> readThermalZones(const std::filesystem::path& root);

}  // namespace morvi
