#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace morvi {

// Programs Morvi starts for the user (the file browser, the desktop's privacy settings) are the
// user's, not Morvi's: they get the file-creation mask the user started Morvi with, not the
// private one Morvi gives itself at start.

// The file-creation mask this process was started with: read when the library is loaded, which
// is before main() narrows the process's own mask.
mode_t started_file_mask();

// How a program that was waited for ended.
struct ProgramExit {
    std::string start_error;  // why it could not be started; empty when it ran
    bool succeeded = false;   // it ran and exited with status 0
};

// Runs the program (looked up on PATH) with the file-creation mask `mask`, its output discarded,
// and waits for it.
ProgramExit run_program(const std::vector<std::string>& argv, mode_t mask);

// Starts the program (looked up on PATH) with the file-creation mask `mask`, its output
// discarded, and lets it run on its own; why it could not be started, or empty.
std::string start_program(const std::vector<std::string>& argv, mode_t mask);

}  // namespace morvi
