/*
 * Simulates UVC video nodes behind the device-operations interface, so V4L2 code can be tested
 * without hardware. Each plugged camera gets a Device that serves ioctls, memory-mapped buffers
 * and poll readiness, and every simulated descriptor is a real nonblocking eventfd mapped to its
 * Device. The tables here (cameras_, descriptors_, the counters) are guarded by lock_, and the
 * private helpers expect the caller to hold it already. A descriptor keeps its Device alive after
 * unplugging, so later calls on it fail with ENODEV while a replug creates a fresh Device under a
 * new or reused node.
 */
#include "support/simulated_camera/simulated_camera.h"

#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "support/simulated_camera/simulated_device.h"
#include "support/simulated_camera/simulated_frames.h"

namespace morvi::test {

namespace {

constexpr std::uint32_t kPage = 4096;

int failWith(int error) {
    errno = error;
    return -1;
}

// Adding to the eventfd counter makes a poll waiting on that descriptor return, so that the reader
// notices an unplug at once.
void wake(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
}

// Reading a nonblocking eventfd resets its counter to zero, so the next real poll blocks again
// instead of returning at once.
void drain(int fd) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(fd, &count, sizeof count);
}

}  // namespace

SimulatedCameraProfile SimulatedCameraProfile::usb2() {
    SimulatedCameraProfile profile;
    profile.modes = {
        {V4L2_PIX_FMT_YUYV, 1280, 720, {10, 5}},
        {V4L2_PIX_FMT_YUYV, 640, 480, {30, 15}},
        {V4L2_PIX_FMT_MJPEG, 1280, 720, {30, 15}},
        {V4L2_PIX_FMT_MJPEG, 640, 480, {30, 15}},
    };
    return profile;
}

SimulatedCameras::SimulatedCameras() = default;

// Only descriptors still open at destruction are closed here; ones passed to close() were removed
// from the map already.
SimulatedCameras::~SimulatedCameras() {
    for (const auto& [fd, device] : descriptors_)
        ::close(fd);
}

std::shared_ptr<SimulatedCameras::Device> SimulatedCameras::attach(int camera, int port) {
    // Numbers are reused: with cameras on /dev/video0 and /dev/video2 plugged in, the next attach
    // takes /dev/video1.
    std::set<int> taken;
    for (const auto& other : cameras_) {
        if (other->current)
            taken.insert(other->current->number);
    }
    int number = 0;
    while (taken.contains(number))
        ++number;
    auto device = std::make_shared<Device>();
    device->camera = cameras_[static_cast<std::size_t>(camera)].get();
    device->number = number;
    device->node = "/dev/video" + std::to_string(number);
    device->busInfo = "usb-0000:00:14.0-" + std::to_string(port);
    // The device starts in the profile's first mode at that mode's fastest rate, so a profile with
    // no modes, or a mode with no rates, must not be plugged.
    device->mode = &device->camera->profile.modes.front();
    device->framesPerSecond = device->mode->framesPerSecond.front();
    device->camera->current = device;
    // Counting the change lets nodesChanged report it to the next caller.
    ++changes_;
    return device;
}

int SimulatedCameras::plug(SimulatedCameraProfile profile, int port) {
    std::lock_guard lock{lock_};
    auto camera = std::make_shared<Camera>();
    camera->profile = std::move(profile);
    camera->picture = greyPicture(640, 480);
    cameras_.push_back(camera);
    const int index = static_cast<int>(cameras_.size()) - 1;
    attach(index, port);
    return index;
}

void SimulatedCameras::unplug(int camera) {
    std::lock_guard lock{lock_};
    auto& entry = cameras_.at(static_cast<std::size_t>(camera));
    if (!entry->current)
        return;
    // The old Device stays reachable through descriptors_, so clearing present makes every later
    // call on those descriptors fail, even after a replug.
    entry->current->present = false;
    entry->current->streaming = false;
    // Every descriptor still open on the vanished node is woken, so that a blocked poll returns
    // with POLLERR | POLLHUP.
    for (const auto& [fd, device] : descriptors_) {
        if (device == entry->current)
            wake(fd);
    }
    entry->current.reset();
    ++changes_;
}

void SimulatedCameras::replug(int camera, int port) {
    std::lock_guard lock{lock_};
    // A camera that is still plugged in is left alone, so replugging never renumbers a live node.
    if (!cameras_.at(static_cast<std::size_t>(camera))->current)
        attach(camera, port);
}

void SimulatedCameras::film(int camera, BgraFrame picture) {
    std::lock_guard lock{lock_};
    auto& entry = cameras_.at(static_cast<std::size_t>(camera));
    entry->picture = std::move(picture);
    // The cache of encoded pictures belongs to the old picture; it is rebuilt on demand in each
    // format and size that is asked for.
    entry->encoded.clear();
}

void SimulatedCameras::flagNextPictures(int camera, int count) {
    std::lock_guard lock{lock_};
    cameras_.at(static_cast<std::size_t>(camera))->flagNext = count;
}

void SimulatedCameras::corruptNextPictures(int camera, int count) {
    std::lock_guard lock{lock_};
    cameras_.at(static_cast<std::size_t>(camera))->corruptNext = count;
}

std::optional<SimulatedCameras::Streaming> SimulatedCameras::streaming(int camera) const {
    std::lock_guard lock{lock_};
    const auto& device = cameras_.at(static_cast<std::size_t>(camera))->current;
    if (!device || !device->streaming)
        return std::nullopt;
    return Streaming{device->mode->fourcc, device->mode->width, device->mode->height,
                     device->framesPerSecond};
}

std::string SimulatedCameras::node(int camera) const {
    std::lock_guard lock{lock_};
    const auto& device = cameras_.at(static_cast<std::size_t>(camera))->current;
    return device ? device->node.string() : std::string{};
}

int SimulatedCameras::opens() const {
    std::lock_guard lock{lock_};
    return opens_;
}

int SimulatedCameras::openDescriptors() const {
    std::lock_guard lock{lock_};
    return static_cast<int>(descriptors_.size());
}

SimulatedCameras::Device* SimulatedCameras::deviceAt(const std::filesystem::path& node) {
    for (const auto& camera : cameras_) {
        if (camera->current && camera->current->node == node)
            return camera->current.get();
    }
    return nullptr;
}

// Every attempt counts toward opens(), including ones that fail with ENOENT.
int SimulatedCameras::open(const std::filesystem::path& node, int) {
    std::lock_guard lock{lock_};
    ++opens_;
    Device* device = deviceAt(node);
    if (!device)
        return failWith(ENOENT);
    // The flags are ignored; an eventfd stands in for the node so that the descriptor is real and
    // poll can wait on it.
    const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        return -1;
    // This holds a shared reference to the Device, which keeps it alive after the camera drops its
    // current pointer on unplug.
    descriptors_[fd] = device->camera->current;
    return fd;
}

int SimulatedCameras::close(int fd) {
    std::lock_guard lock{lock_};
    const auto found = descriptors_.find(fd);
    if (found == descriptors_.end())
        return failWith(EBADF);
    // Buffers are freed only if this descriptor requested them; other descriptors on the same node
    // leave them alone.
    found->second->release(fd);
    descriptors_.erase(found);
    return ::close(fd);
}

int SimulatedCameras::ioctl(int fd, unsigned long request, void* argument) {
    std::lock_guard lock{lock_};
    const auto found = descriptors_.find(fd);
    if (found == descriptors_.end())
        return failWith(EBADF);
    Device& device = *found->second;
    if (!device.present)
        return failWith(ENODEV);
    // Catching up on pictures that are due before handling the request lets DQBUF see frames whose
    // time has passed since the last call.
    device.advance(std::chrono::steady_clock::now());
    const int error = device.control(fd, request, argument);
    return error == 0 ? 0 : failWith(error);
}

void* SimulatedCameras::mmap(std::size_t length, int fd, off_t offset) {
    std::lock_guard lock{lock_};
    const auto found = descriptors_.find(fd);
    if (found == descriptors_.end()) {
        errno = EBADF;
        return MAP_FAILED;
    }
    Device& device = *found->second;
    // Buffer n lives at offset n * kPage, as QUERYBUF reports, so offset 8192 maps slot 2. The
    // returned pointer is the slot's own storage, so it is valid only until the buffers are freed.
    const std::size_t index = static_cast<std::size_t>(offset) / kPage;
    if (!device.present || index >= device.slots.size() ||
        static_cast<std::size_t>(offset) % kPage != 0 ||
        length > device.slots[index].memory.size()) {
        errno = device.present ? EINVAL : ENODEV;
        return MAP_FAILED;
    }
    return device.slots[index].memory.data();
}

int SimulatedCameras::munmap(void*, std::size_t) {
    // The memory belongs to the buffers, which go with the descriptor.
    return 0;
}

// Expects lock_ held. It returns poll bits for one simulated descriptor, and it may lower
// waitMilliseconds to the time until the next picture when buffers are queued. A negative
// waitMilliseconds means no limit has been set yet.
int SimulatedCameras::descriptorReadiness(int fd, int& waitMilliseconds) {
    const auto found = descriptors_.find(fd);
    if (found == descriptors_.end())
        return POLLNVAL;
    Device& device = *found->second;
    if (!device.present)
        return POLLERR | POLLHUP;
    if (!device.streaming)
        return POLLERR;
    const auto now = std::chrono::steady_clock::now();
    device.advance(now);
    if (!device.done.empty())
        return POLLIN;
    if (!device.queued.empty()) {
        const auto until = std::chrono::ceil<std::chrono::milliseconds>(device.nextPicture - now);
        const int wait = static_cast<int>(std::max<std::int64_t>(until.count(), 0));
        waitMilliseconds = waitMilliseconds < 0 ? wait : std::min(waitMilliseconds, wait);
    }
    return 0;
}

// It computes readiness of simulated descriptors under the lock, then makes one real poll over all
// descriptors: eventfds in place of simulated ones, and the caller's own events for the rest. It
// loops until something is ready or the timeout expires, so a sleep that ends because a picture
// became due leads to a fresh readiness check.
int SimulatedCameras::poll(pollfd* fds, nfds_t count, int timeoutMilliseconds) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds{std::max(timeoutMilliseconds, 0)};
    std::vector<pollfd> waits(fds, fds + count);
    std::vector<bool> simulated(count, false);
    for (;;) {
        int ready = 0;
        int wait = -1;
        {
            std::lock_guard lock{lock_};
            for (nfds_t i = 0; i < count; ++i) {
                simulated[i] = descriptors_.contains(fds[i].fd);
                if (!simulated[i])
                    continue;
                // Error bits pass through whatever was asked, as poll always reports them.
                fds[i].revents = static_cast<short>(descriptorReadiness(fds[i].fd, wait) &
                                                    (fds[i].events | POLLERR | POLLHUP | POLLNVAL));
                // Only the eventfd's wake-ups are watched for a simulated descriptor; its real
                // readiness is recomputed on the next pass.
                waits[i] = {fds[i].fd, POLLIN, 0};
                ready += fds[i].revents != 0 ? 1 : 0;
            }
        }
        if (timeoutMilliseconds >= 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            const int remaining = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
            // With a timeout of 30 ms and a picture due in 12 ms, the real poll sleeps 12 ms.
            wait = wait < 0 ? remaining : std::min(wait, remaining);
        }
        if (ready > 0)
            wait = 0;
        const int result = ::poll(waits.data(), count, wait);
        if (result < 0)
            return -1;
        for (nfds_t i = 0; i < count; ++i) {
            if (simulated[i]) {
                // Wake-ups are drained so that the eventfd does not stay readable and turn later
                // waits into busy loops.
                if (waits[i].revents != 0)
                    drain(waits[i].fd);
                continue;
            }
            fds[i].revents = waits[i].revents;
            ready += fds[i].revents != 0 ? 1 : 0;
        }
        if (ready > 0)
            return ready;
        if (timeoutMilliseconds >= 0 && std::chrono::steady_clock::now() >= deadline)
            return 0;
    }
}

std::vector<std::filesystem::path> SimulatedCameras::videoNodes() {
    std::lock_guard lock{lock_};
    std::vector<std::pair<int, std::filesystem::path>> nodes;
    for (const auto& camera : cameras_) {
        if (camera->current)
            nodes.emplace_back(camera->current->number, camera->current->node);
    }
    // Pairs sort by number first, so /dev/video2 comes before /dev/video10, unlike a sort by path
    // string.
    std::sort(nodes.begin(), nodes.end());
    std::vector<std::filesystem::path> paths;
    for (auto& [number, path] : nodes)
        paths.push_back(std::move(path));
    return paths;
}

std::optional<std::string> SimulatedCameras::usbAttribute(const std::filesystem::path& node,
                                                          std::string_view name) {
    std::lock_guard lock{lock_};
    const Device* device = deviceAt(node);
    if (!device)
        return std::nullopt;
    const SimulatedCameraProfile& profile = device->camera->profile;
    std::string value;
    // Unknown names, and profile fields left empty such as the default serial, yield nullopt.
    if (name == "idVendor")
        value = profile.vendor;
    else if (name == "idProduct")
        value = profile.product;
    else if (name == "serial")
        value = profile.serial;
    else if (name == "removable")
        value = "removable";
    if (value.empty())
        return std::nullopt;
    return value;
}

bool SimulatedCameras::nodesChanged() {
    std::lock_guard lock{lock_};
    // Because changes_ starts at 1 and changesSeen_ at 0, the first call reports a change.
    const bool changed = changes_ != changesSeen_;
    changesSeen_ = changes_;
    return changed;
}

}  // namespace morvi::test
