#pragma once

#include <filesystem>

namespace morvi::fw {

// A throwaway copy of the pages' local storage, for a run whose data folder takes no files: the
// web view reads what the pages stored and writes only into the copy, never into the folder.
class WebDataCopy {
  public:
    // Copies "localstorage" from `stored` into a new private folder under `parent`. Without it
    // (nothing stored, a copy that cannot be made) the copy starts empty; `path()` is empty when
    // not even the folder can be made.
    WebDataCopy(const std::filesystem::path& stored, const std::filesystem::path& parent);
    // Removes the copy.
    ~WebDataCopy();
    WebDataCopy(const WebDataCopy&) = delete;
    WebDataCopy& operator=(const WebDataCopy&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace morvi::fw
