/*
 * Builds the opener that runs gio open on the folder's path.
 */
#include "commands/folder_opener.h"

namespace morvi::commands {

FolderOpener gio_folder_opener() {
    return [](const std::filesystem::path& folder) {
        return run_program({"gio", "open", folder.string()}, started_file_mask());
    };
}

}  // namespace morvi::commands
