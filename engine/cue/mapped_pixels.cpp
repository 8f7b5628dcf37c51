/*
 * Makes zero-filled, page-mapped buffers that are kept out of core dumps, and wraps them as cairo
 * image surfaces. make_mapped_image hands the buffer to the surface as user data, so cairo's last
 * release of the surface deletes the holder, whose deleter unmaps the pages.
 */
#include "cue/mapped_pixels.h"

#include <sys/mman.h>

namespace morvi {
namespace {

const cairo_user_data_key_t kMapping{};

void unmap_pixels(void* mapping) {
    delete static_cast<MappedBytes*>(mapping);
}

}  // namespace

// munmap needs the length, so each deleter carries the size it was mapped with.
void UnmapBytes::operator()(std::uint8_t* bytes) const {
    munmap(bytes, size);
}

MappedBytes map_bytes(std::size_t size) {
    if (size == 0) {
        return MappedBytes{nullptr, UnmapBytes{}};
    }
    void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) {
        return MappedBytes{nullptr, UnmapBytes{}};
    }
    MappedBytes bytes{static_cast<std::uint8_t*>(address), UnmapBytes{size}};
    // Better no buffer (no picture for this cue) than one a core dump would carry away.
    if (!leave_out_of_core_dumps(address, size)) {
        return MappedBytes{nullptr, UnmapBytes{}};
    }
    return bytes;
}

bool leave_out_of_core_dumps(void* mapping, std::size_t size) {
    return madvise(mapping, size, MADV_DONTDUMP) == 0;
}

CueImage make_mapped_image(cairo_format_t format, int width, int height) {
    // For CAIRO_FORMAT_ARGB32 and a width of 1920 this is 7680 bytes; a zero or negative size
    // gives -1 and so no image.
    const int stride = width > 0 && height > 0 ? cairo_format_stride_for_width(format, width) : -1;
    if (stride <= 0) {
        return nullptr;
    }
    auto pixels = std::make_unique<MappedBytes>(
        map_bytes(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height)));
    if (!*pixels) {
        return nullptr;
    }
    CueImage image{
        cairo_image_surface_create_for_data(pixels->get(), format, width, height, stride),
        cairo_surface_destroy};
    // pixels is declared before image, so on this or the next failure the surface is destroyed
    // first and only then are the pages unmapped.
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    // From here the surface owns the pixels, and unmaps them when cairo finalizes it.
    if (cairo_surface_set_user_data(image.get(), &kMapping, pixels.get(), unmap_pixels) !=
        CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    pixels.release();
    return image;
}

}  // namespace morvi
