/*
 * Builds the two kinds of memory an X server can write a screen picture into: a memfd mapped
 * read-only here, and a System V segment attached read-only. On any failure each stays unmapped,
 * so mapped() or attached() reports false.
 */
#include "cue/shared_picture_memory.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include "cue/mapped_pixels.h"

namespace morvi {

PictureMemoryFile::PictureMemoryFile(std::size_t size)
    : size_{size}, descriptor_{memfd_create("morvi-screen-picture", MFD_CLOEXEC)} {
    // When sizing fails the descriptor is still closed by the destructor.
    if (descriptor_ < 0 || size == 0 || ftruncate(descriptor_, static_cast<off_t>(size)) != 0) {
        return;
    }
    void* address = mmap(nullptr, size, PROT_READ, MAP_SHARED, descriptor_, 0);
    if (address == MAP_FAILED) {
        return;
    }
    if (!leave_out_of_core_dumps(address, size)) {
        munmap(address, size);
        return;
    }
    address_ = address;
}

PictureMemoryFile::~PictureMemoryFile() {
    if (address_ != nullptr) {
        munmap(address_, size_);
    }
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

int PictureMemoryFile::give_descriptor() {
    const int given = descriptor_;
    // Forgotten here so that the destructor does not close a descriptor XCB has already closed;
    // the mapping stays valid without it.
    descriptor_ = -1;
    return given;
}

PictureSegment::PictureSegment(std::size_t size)
    : id_{shmget(IPC_PRIVATE, size, IPC_CREAT | 0600)} {
    if (id_ < 0) {
        return;
    }
    void* address = shmat(id_, nullptr, SHM_RDONLY);
    // Marked for removal whether or not the attach worked, so a failed attach leaves no segment
    // behind either.
    shmctl(id_, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1)) {
        return;
    }
    if (!leave_out_of_core_dumps(address, size)) {
        shmdt(address);
        return;
    }
    address_ = address;
}

PictureSegment::~PictureSegment() {
    if (address_ != nullptr) {
        shmdt(address_);
    }
}

}  // namespace morvi
