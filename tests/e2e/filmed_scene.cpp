/*
 * Drives the simulated camera through a control file and reads back a delivery log that sits
 * beside it. film notes how many lines the log holds, remembers the scene, and writes the scene
 * name to a ".next" file that is then renamed over the control file. await_delivery polls the log
 * every 20 ms for up to 60 s, reading from the noted line on, for a "<scene> <nanoseconds>" line
 * naming that scene, and turns the count into a steady_clock time point. film must come before
 * await_delivery.
 */
#include "filmed_scene.h"

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace morvi::test {
namespace {

// A missing file gives an empty vector, so a log not yet written counts as zero lines.
std::vector<std::string> lines_of(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A control file "scene" has its log at "scene.delivered".
std::filesystem::path delivery_log(const std::filesystem::path& control) {
    std::filesystem::path log = control;
    log += ".delivered";
    return log;
}

}  // namespace

FilmedScene::FilmedScene(std::filesystem::path control) : control_(std::move(control)) {}

void FilmedScene::film(const std::string& scene) {
    // Counted before the name is written, so any line for the new scene lies at or after this
    // index.
    deliveriesBefore_ = lines_of(delivery_log(control_)).size();
    filming_ = scene;
    // Renamed into place, so the camera never reads half a name.
    std::filesystem::path next = control_;
    next += ".next";
    std::ofstream(next) << scene << '\n';
    std::filesystem::rename(next, control_);
}

std::optional<std::chrono::steady_clock::time_point> FilmedScene::await_delivery() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<std::string> lines = lines_of(delivery_log(control_));
        // Earlier lines are skipped, so filming "face" a second time waits for a new "face" line
        // rather than the old one.
        for (std::size_t at = deliveriesBefore_; at < lines.size(); ++at) {
            std::istringstream fields(lines[at]);
            std::string scene;
            long long nanoseconds = 0;
            // A line that is not a word followed by an integer is passed over.
            if (fields >> scene >> nanoseconds && scene == filming_) {
                return std::chrono::steady_clock::time_point{std::chrono::nanoseconds{nanoseconds}};
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

}  // namespace morvi::test
