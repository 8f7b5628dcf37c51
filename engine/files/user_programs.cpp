/*
 * Starts programs found on PATH through GLib with their output discarded, setting in each child
 * the file-creation mask the caller passes, such as started_file_mask(), which is captured once
 * during static initialization. run_program waits and reports how the program exited;
 * start_program returns at once. Both turn a spawn failure's GError into its message.
 */
#include "files/user_programs.h"

#include <sys/stat.h>

#include <glib.h>

namespace morvi {
namespace {

// umask() can only be read by setting it; at load time no other thread runs to see the change.
const mode_t kStartedMask = [] {
    // The returned mask is the started one; 077 is held only until the next line restores it.
    const mode_t mask = umask(077);
    umask(mask);
    return mask;
}();

// In the child, between fork and exec.
void set_mask(gpointer mask) {
    // The mask arrives packed into the user-data pointer by GUINT_TO_POINTER; setting it here
    // changes only the child.
    umask(static_cast<mode_t>(GPOINTER_TO_UINT(mask)));
}

// The pointers borrow argv's strings, so argv must outlive the list; the trailing null ends it for
// exec.
std::vector<char*> argument_list(const std::vector<std::string>& argv) {
    std::vector<char*> arguments;
    arguments.reserve(argv.size() + 1);
    for (const std::string& argument : argv) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    return arguments;
}

constexpr auto kQuietFromPath = static_cast<GSpawnFlags>(
    G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);

std::string taken_message(GError* error) {
    std::string message = error->message;
    g_error_free(error);
    return message;
}

}  // namespace

mode_t started_file_mask() {
    return kStartedMask;
}

ProgramExit run_program(const std::vector<std::string>& argv, mode_t mask) {
    std::vector<char*> arguments = argument_list(argv);
    gint wait_status = 0;
    GError* error = nullptr;
    if (!g_spawn_sync(nullptr, arguments.data(), nullptr, kQuietFromPath, set_mask,
                      GUINT_TO_POINTER(mask), nullptr, nullptr, &wait_status, &error)) {
        return ProgramExit{taken_message(error), false};
    }
    // False for a non-zero exit or a signal; start_error then stays empty, which tells this apart
    // from a failed start.
    const bool succeeded = g_spawn_check_wait_status(wait_status, nullptr) != FALSE;
    return ProgramExit{{}, succeeded};
}

std::string start_program(const std::vector<std::string>& argv, mode_t mask) {
    std::vector<char*> arguments = argument_list(argv);
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, arguments.data(), nullptr, kQuietFromPath, set_mask,
                       GUINT_TO_POINTER(mask), nullptr, &error)) {
        return taken_message(error);
    }
    return {};
}

}  // namespace morvi
