#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "support/simulated_camera/simulated_camera.h"

namespace morvi::test {

using SteadyTime = std::chrono::steady_clock::time_point;

struct SimulatedCameras::Camera {
    SimulatedCameraProfile profile;
    BgraFrame picture;
    int flagNext = 0;
    int corruptNext = 0;
    std::shared_ptr<Device> current;  // while plugged in
    // Encoded pictures by format and size, made once per picture.
    std::map<std::tuple<std::uint32_t, int, int>, std::vector<std::uint8_t>> encoded;

    const std::vector<std::uint8_t>& encodedPicture(std::uint32_t fourcc, int width, int height);
};

// One plugging of a camera: the driver's side of its node. Calls come with the cameras' lock
// held.
struct SimulatedCameras::Device {
    struct Slot {
        enum class State { withUser, queued, done };
        std::vector<std::uint8_t> memory;
        State state = State::withUser;
        std::uint32_t bytesUsed = 0;
        std::uint32_t flags = 0;
        std::uint32_t sequence = 0;
        timeval stamp{};
    };

    Camera* camera = nullptr;  // the simulation keeps every camera it was given
    std::filesystem::path node;
    int number = 0;
    std::string busInfo;
    bool present = true;

    const SimulatedMode* mode = nullptr;
    int framesPerSecond = 0;
    std::vector<Slot> slots;
    int owner = -1;  // the descriptor that requested the buffers
    std::deque<std::size_t> queued;
    std::deque<std::size_t> done;
    bool streaming = false;
    SteadyTime nextPicture{};
    std::uint32_t sequence = 0;

    // 0, or the error number.
    int control(int fd, unsigned long request, void* argument);
    // Fills queued buffers with the pictures due by `now`; pictures due while no buffer is
    // queued are lost, as with a real camera.
    void advance(SteadyTime now);
    std::chrono::nanoseconds interval() const;
    void release(int fd);
    std::uint32_t bytesPerLine(const SimulatedMode& shown) const;
};

}  // namespace morvi::test
