#include "commands/folder_opener.h"

#include <sys/stat.h>

#include <glib.h>

namespace morvi::commands {
namespace {

// In the child, between fork and exec.
void set_mask(gpointer mask) {
    umask(static_cast<mode_t>(GPOINTER_TO_UINT(mask)));
}

}  // namespace

ProgramExit run_program(const std::vector<std::string>& argv, mode_t mask) {
    std::vector<char*> arguments;
    arguments.reserve(argv.size() + 1);
    for (const std::string& argument : argv) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);

    gint wait_status = 0;
    GError* error = nullptr;
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                G_SPAWN_STDERR_TO_DEV_NULL);
    if (!g_spawn_sync(nullptr, arguments.data(), nullptr, flags, set_mask, GUINT_TO_POINTER(mask),
                      nullptr, nullptr, &wait_status, &error)) {
        ProgramExit failed{error->message, false};
        g_error_free(error);
        return failed;
    }
    const bool succeeded = g_spawn_check_wait_status(wait_status, nullptr) != FALSE;
    return ProgramExit{{}, succeeded};
}

FolderOpener gio_folder_opener(mode_t user_mask) {
    return [user_mask](const std::filesystem::path& folder) {
        return run_program({"gio", "open", folder.string()}, user_mask);
    };
}

}  // namespace morvi::commands
