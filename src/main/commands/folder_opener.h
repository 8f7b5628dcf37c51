#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace morvi::commands {

// How a program that was waited for ended.
struct ProgramExit {
    std::string start_error;  // why it could not be started; empty when it ran
    bool succeeded = false;   // it ran and exited with status 0
};

// Shows a folder in the desktop's file browser, waiting until the opening program has exited.
using FolderOpener = std::function<ProgramExit(const std::filesystem::path& folder)>;

// Runs the program (looked up on PATH) with the file-creation mask `mask`, its output discarded,
// and waits for it.
ProgramExit run_program(const std::vector<std::string>& argv, mode_t mask);

// "gio open <folder>", with the user's own file-creation mask: what the file browser it starts
// creates is none of the application's files.
FolderOpener gio_folder_opener(mode_t user_mask);

}  // namespace morvi::commands
