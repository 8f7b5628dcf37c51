#pragma once

#include <filesystem>
#include <functional>

#include "files/user_programs.h"

namespace morvi::commands {

// Shows a folder in the desktop's file browser, waiting until the opening program has exited.
using FolderOpener = std::function<ProgramExit(const std::filesystem::path& folder)>;

// "gio open <folder>", with the file-creation mask the user started Morvi with: what the file
// browser it starts creates is none of the application's files.
FolderOpener gio_folder_opener();

}  // namespace morvi::commands
