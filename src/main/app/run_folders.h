#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "files/app_support.h"
#include "moment/environment.h"

namespace morvi {

// One of this run's folders and whether files may be saved in it.
struct RunFolder {
    std::optional<std::filesystem::path> path;  // nothing: there is none
    bool writable = false;                      // at start
    bool earlier = false;  // an earlier version's folder kept in use, never made anew
};

// The folders of this run, settled once at start and passed to everything that keeps a file, the
// engine included, so that no part of the application decides anew.
struct RunFolders {
    RunFolder data;     // the application's folder
    RunFolder cache;    // the web view's caches
    RunFolder runtime;  // files that live only while the application runs: the tray icon's image
};

struct SettledFolders {
    RunFolders folders;
    std::vector<std::string> notes;  // lines for the log
};

// Why the folder takes no file of `size` bytes now; no error when it does. Made first where it
// may be made (private; nothing where it must exist already, `existing_only`, nor where no file
// could be saved anyway). As slow as the file system: a home that hangs holds the caller.
std::error_code folder_refusal(const std::filesystem::path& folder, bool existing_only,
                               std::size_t size);

// This run's folders: the rule's, with an earlier version's folder moved to the application's
// folder first (or kept in use for the run when it cannot be moved). Each folder is made, private
// to the user, and tried: one note for the log per folder that takes no files (whatever is stored
// there is then read and left as it is until it takes files), one for the move or for an earlier
// folder left beside the application's. An earlier folder in use is never made anew. `before_move`
// runs just before an earlier folder is renamed (tests widen the window between two starts there).
SettledFolders settle_run_folders(const Environment& environment,
                                  const std::function<void()>& before_move = {});

}  // namespace morvi
