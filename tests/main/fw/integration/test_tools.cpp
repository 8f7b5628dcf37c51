/*
 * Helpers for integration tests: running an outside tool to its end, and turning text into a
 * JavaScript string literal.
 */
#include "main/fw/integration/test_tools.h"

#include <gio/gio.h>

namespace morvi::test {

bool run_tool(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        // The pointers lead into the strings of `arguments`, which outlive the synchronous spawn,
        // and the list must end with a null entry.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    gint status = -1;
    // False both when the spawn itself fails and when the tool exits non-zero or dies by a signal.
    return g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                        nullptr, nullptr, &status, nullptr) &&
           g_spawn_check_wait_status(status, nullptr);
}

std::string quoted(const std::string& text) {
    std::string literal = "'";
    for (const char c : text) {
        // Only quotes and backslashes are escaped, so it's becomes 'it\'s'.
        if (c == '\'' || c == '\\') {
            literal += '\\';
        }
        literal += c;
    }
    return literal + "'";
}

}  // namespace morvi::test
