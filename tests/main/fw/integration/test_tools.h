#pragma once

#include <string>
#include <vector>

namespace morvi::test {

// Runs a tool of the test environment (xdotool, import, ...) found on PATH to its end; true when
// it ran and exited with 0.
bool run_tool(const std::vector<std::string>& arguments);

// The text as a JavaScript string literal in single quotes, for scripts run in a page.
std::string quoted(const std::string& text);

}  // namespace morvi::test
