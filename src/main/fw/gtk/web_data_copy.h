#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace morvi::fw {

// A throwaway copy of the pages' local storage, for a run whose data folder takes no files: the
// web view reads what the pages stored and writes only into the copy, never into the folder.
//
// The run holds its copy's folder locked (flock) from its making to its removal. The lock goes
// with the process however it ends, even by SIGKILL, so a copy whose folder can be locked belongs
// to no running process: each new copy first removes those under its folder, and never the copy
// of a run that still goes on.
class WebDataCopy {
  public:
    // Removes the copies under `parent` that runs which have ended left behind, then copies
    // "localstorage" from `stored` into a new private folder there. Without it (nothing stored, a
    // copy that cannot be made) the copy starts empty; `path()` is empty when not even the folder
    // can be made.
    WebDataCopy(const std::filesystem::path& stored, const std::filesystem::path& parent);
    // Removes the copy.
    ~WebDataCopy();
    WebDataCopy(const WebDataCopy&) = delete;
    WebDataCopy& operator=(const WebDataCopy&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Puts what the pages keep in the copy in place of what they had stored: the stored
    // "localstorage" folder is replaced whole, in one rename, by a synced copy of the copy's. Only
    // once the web view has let go of the copy (its network process has ended), so that its
    // database files agree. Nothing is put back where the stored data is no longer what the copy
    // was made from (another run has changed it meanwhile, and its data is kept) or was no folder
    // of its own (a link there is left as it is). A line for the log when nothing could be put
    // back although the copy holds data; nothing otherwise.
    std::optional<std::string> put_back() const;

  private:
    std::filesystem::path stored_;
    // What stood at the stored "localstorage" when the copy was made (kind and files), to tell
    // whether another run has changed it since.
    std::string stored_when_copied_;
    std::filesystem::path path_;
    int lock_ = -1;  // the copy's folder, open and locked while the copy lives
};

// Removes the copies under `parent` whose runs have ended; returns how many.
int remove_ended_web_data_copies(const std::filesystem::path& parent);

}  // namespace morvi::fw
