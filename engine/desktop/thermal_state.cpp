/*
 * Reads thermal zones from a sysfs-style folder and reduces them to a level from 0 to 3.
 * readThermalZones collects each zone's temperature and trip points by parsing the first word of
 * small text files. thermalStateOf keeps the highest severity among the trips a zone has reached.
 */
#include "desktop/thermal_state.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>

namespace morvi {

namespace {

std::int32_t severity(const std::string& type) {
    if (type == "active")
        return 1;
    if (type == "passive")
        return 2;
    if (type == "hot" || type == "critical")
        return 3;
    // Unknown trip types count as 0, so they never raise the level.
    return 0;
}

std::optional<std::string> firstWord(const std::filesystem::path& file) {
    std::ifstream in{file};
    std::string word;
    if (!(in >> word))
        return std::nullopt;
    return word;
}

std::optional<std::int64_t> number(const std::filesystem::path& file) {
    const auto word = firstWord(file);
    if (!word)
        return std::nullopt;
    std::int64_t value = 0;
    const char* last = word->data() + word->size();
    const auto [end, error] = std::from_chars(word->data(), last, value);
    // Trailing characters such as "45000C", or a value beyond int64, reject the whole file.
    if (error != std::errc{} || end != last)
        return std::nullopt;
    return value;
}

}  // namespace

std::int32_t thermalStateOf(const std::vector<ThermalZone>& zones) {
    std::int32_t state = 0;
    for (const ThermalZone& zone : zones) {
        for (const ThermalTrip& trip : zone.trips) {
            // Example: a zone at 85000 with a passive trip at 80000 and a critical trip at 100000
            // yields 2.
            if (trip.temperature > 0 && zone.temperature >= trip.temperature)
                state = std::max(state, severity(trip.type));
        }
    }
    return state;
}

std::vector<ThermalZone> readThermalZones(const std::filesystem::path& root) {
    std::vector<ThermalZone> zones;
    std::error_code error;
    // An unreadable root sets the error and yields no entries, so the result is an empty list,
    // which counts as nominal.
    for (const auto& entry : std::filesystem::directory_iterator{root, error}) {
        if (!entry.path().filename().string().starts_with("thermal_zone"))
            continue;
        const auto temperature = number(entry.path() / "temp");
        if (!temperature)
            continue;
        ThermalZone zone{*temperature, {}};
        // Trip indices are probed upward until one has neither file. A trip with only one of its
        // two files readable is skipped without ending the scan.
        for (int index = 0;; ++index) {
            const std::string trip = "trip_point_" + std::to_string(index);
            const auto tripTemperature = number(entry.path() / (trip + "_temp"));
            const auto type = firstWord(entry.path() / (trip + "_type"));
            if (!tripTemperature && !type)
                break;
            if (tripTemperature && type)
                zone.trips.push_back({*tripTemperature, *type});
        }
        zones.push_back(std::move(zone));
    }
    return zones;
}

}  // namespace morvi
