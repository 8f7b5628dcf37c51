#pragma once

#include <cstddef>
#include <cstdint>

namespace morvi {

// Memory that the X server writes a picture of the screen into and this process reads it from.
// It must not outlive the process, however the process ends (a crash, the OOM killer, SIGKILL at
// the end of a session), nor be reachable by another process afterwards, nor land in a core dump.

// An anonymous file (memfd), mapped here; the server maps it through the descriptor it is sent.
// It has no name to open it by, and the kernel frees it with the last mapping and descriptor, so
// with this process and the server's hold of this client's resources.
class PictureMemoryFile {
  public:
    explicit PictureMemoryFile(std::size_t size);
    ~PictureMemoryFile();
    PictureMemoryFile(const PictureMemoryFile&) = delete;
    PictureMemoryFile& operator=(const PictureMemoryFile&) = delete;

    bool mapped() const { return address_ != nullptr; }
    const std::uint8_t* bytes() const { return static_cast<const std::uint8_t*>(address_); }
    // The descriptor, for a call that takes it over (XCB closes each one it sends); -1 once given.
    int give_descriptor();

  private:
    std::size_t size_;
    int descriptor_;
    void* address_ = nullptr;
};

// A System V shared memory segment, attached here and marked for removal at once: Linux lets
// another process (the server) still attach it by its id while it is attached here, and frees it
// as soon as no process has it attached, so a process killed during a take leaves no segment
// behind. Only a kill between its creation and the mark, two system calls apart, could.
class PictureSegment {
  public:
    explicit PictureSegment(std::size_t size);
    ~PictureSegment();
    PictureSegment(const PictureSegment&) = delete;
    PictureSegment& operator=(const PictureSegment&) = delete;

    bool attached() const { return address_ != nullptr; }
    int id() const { return id_; }
    const std::uint8_t* bytes() const { return static_cast<const std::uint8_t*>(address_); }

  private:
    int id_;
    void* address_ = nullptr;
};

}  // namespace morvi
