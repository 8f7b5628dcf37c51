// Where the engine keeps its files in this run.

#include <filesystem>
#include <optional>
#include <string_view>

#include <glib.h>

#include "api/c_barrier.h"
#include "files/app_support.h"
#include "files/log.h"
#include "morvi_native.h"

using morvi::c_barrier;

extern "C" {

void morvi_native_folder(const char* folder, int32_t writable) {
    c_barrier(__func__, [&] {
        if (folder == nullptr) {
            morvi::settle_support_folder(std::nullopt, writable != 0);
            return;
        }
        const std::string_view path = folder;
        if (path.empty() || path.front() != '/' ||
            !g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr)) {
            morvi::log_warning("morvi_native_folder: not an absolute UTF-8 path; ignored");
            return;
        }
        morvi::settle_support_folder(std::filesystem::path(path), writable != 0);
    });
}

}  // extern "C"
