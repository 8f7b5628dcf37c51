/*
 * Wraps the simulated cameras. Each poll first rereads the control file; when it names a different
 * scene, the camera is switched to that scene's cached picture and the time is marked. Each
 * successful dequeue then compares the buffer's timestamp with that mark, and for the first
 * picture at or after it appends the scene name and the current monotonic time to the delivery
 * log. All other device calls pass straight through. One mutex guards the current scene, the
 * picture cache and the pending mark.
 */
#include "support/simulated_app/scene_director.h"

#include <linux/videodev2.h>

#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>

namespace morvi::test {

namespace {

std::chrono::steady_clock::time_point steady_time(const timeval& stamp) {
    // The stamp counts from steady_clock's epoch here, so it compares with steady_clock::now()
    // only when the buffer was stamped from that same clock.
    return std::chrono::steady_clock::time_point{std::chrono::seconds{stamp.tv_sec} +
                                                 std::chrono::microseconds{stamp.tv_usec}};
}

}  // namespace

SceneDirector::SceneDirector(std::shared_ptr<SimulatedCameras> cameras, int camera,
                             std::filesystem::path controlFile, std::filesystem::path deliveryLog)
    : cameras_(std::move(cameras)),
      camera_(camera),
      controlFile_(std::move(controlFile)),
      deliveryLog_(std::move(deliveryLog)) {}

void SceneDirector::followControlFile() {
    if (controlFile_.empty()) {
        return;
    }
    std::ifstream in(controlFile_);
    // A missing or unreadable file gives empty text, which names no scene and leaves the scene as
    // it is.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<Scene> named = scene_named(text);
    // The file is read before the lock is taken, so file input never holds the lock.
    std::lock_guard lock{lock_};
    if (!named || *named == filming_) {
        return;
    }
    auto picture = pictures_.find(*named);
    if (picture == pictures_.end()) {
        // A scene's picture is made on the first switch to it; later switches reuse the cached
        // frame.
        picture = pictures_.emplace(*named, scene_picture(*named)).first;
    }
    filming_ = *named;
    // Pictures are made when their buffer is filled, so every picture stamped from now on shows
    // the new scene.
    awaitingSince_ = std::chrono::steady_clock::now();
    cameras_->film(camera_, picture->second);
}

void SceneDirector::noteDelivery(const timeval& stamp) {
    std::lock_guard lock{lock_};
    // Pictures stamped before the mark were made before the switch. Clearing the mark on the first
    // match gives each scene change one log line.
    if (!awaitingSince_ || steady_time(stamp) < *awaitingSince_) {
        return;
    }
    awaitingSince_.reset();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // 24 characters hold any 64-bit signed count, which is at most 20 digits with a sign.
    char digits[24];
    const auto written =
        std::to_chars(std::begin(digits), std::end(digits),
                      std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    std::ofstream log(deliveryLog_, std::ios::app);
    log << scene_name(filming_) << ' ' << std::string_view(digits, written.ptr) << '\n';
    // A failed write is only reported; the mark stays cleared, so this change is not logged again.
    if (!log.flush()) {
        std::cerr << "simulated camera: cannot write " << deliveryLog_ << '\n';
    }
}

int SceneDirector::open(const std::filesystem::path& node, int flags) {
    return cameras_->open(node, flags);
}

int SceneDirector::close(int fd) {
    return cameras_->close(fd);
}

int SceneDirector::ioctl(int fd, unsigned long request, void* argument) {
    const int result = cameras_->ioctl(fd, request, argument);
    // Only a successful dequeue counts, and only when there is a log path; the call has filled the
    // v4l2_buffer that `argument` points to.
    if (result == 0 && request == VIDIOC_DQBUF && !deliveryLog_.empty()) {
        noteDelivery(static_cast<const v4l2_buffer*>(argument)->timestamp);
    }
    return result;
}

void* SceneDirector::mmap(std::size_t length, int fd, off_t offset) {
    return cameras_->mmap(length, fd, offset);
}

int SceneDirector::munmap(void* start, std::size_t length) {
    return cameras_->munmap(start, length);
}

int SceneDirector::poll(pollfd* fds, nfds_t count, int timeoutMilliseconds) {
    // Rechecking before every poll puts a scene change into effect by the next wait for a frame.
    followControlFile();
    return cameras_->poll(fds, count, timeoutMilliseconds);
}

std::vector<std::filesystem::path> SceneDirector::videoNodes() {
    return cameras_->videoNodes();
}

std::optional<std::string> SceneDirector::usbAttribute(const std::filesystem::path& node,
                                                       std::string_view name) {
    return cameras_->usbAttribute(node, name);
}

bool SceneDirector::nodesChanged() {
    return cameras_->nodesChanged();
}

}  // namespace morvi::test
