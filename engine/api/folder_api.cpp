// Where the engine keeps its files in this run.

#include <atomic>
#include <filesystem>
#include <optional>
#include <string_view>

#include <glib.h>

#include "api/c_barrier.h"
#include "core/process_services.h"
#include "files/app_support.h"
#include "files/log.h"
#include "morvi_native.h"

using morvi::c_barrier;

extern "C" {

void morvi_native_folder(const char* folder, int32_t writable) {
    c_barrier(__func__, [&] {
        std::optional<std::filesystem::path> settled;
        if (folder != nullptr) {
            const std::string_view path = folder;
            if (path.empty() || path.front() != '/' ||
                !g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr)) {
                morvi::log_warning("morvi_native_folder: not an absolute UTF-8 path; ignored");
                return;
            }
            settled = std::filesystem::path(path);
        }
        // The first call comes before anything else of the engine exists, and must not make it.
        static std::atomic<bool> settledBefore{false};
        morvi::settle_support_folder(std::move(settled), writable != 0);
        if (settledBefore.exchange(true) && writable != 0)
            morvi::preferences_folder_takes_files();
    });
}

}  // extern "C"
