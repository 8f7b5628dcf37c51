#include "fw/gtk/web_data_copy.h"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace morvi::fw {
namespace {

namespace fs = std::filesystem;

// WebKit keeps the pages' local storage in this folder of its data folder.
constexpr const char* kLocalStorage = "localstorage";

}  // namespace

WebDataCopy::WebDataCopy(const fs::path& stored, const fs::path& parent) {
    std::string pattern = (parent / "morvi-web-data-XXXXXX").string();
    // mkdtemp makes the folder 0700 whatever the umask.
    if (mkdtemp(pattern.data()) == nullptr) {
        return;
    }
    path_ = pattern;
    std::error_code ignored;
    // Only a real folder, and links inside it copied as links: nothing outside is reached.
    if (!fs::is_directory(fs::symlink_status(stored / kLocalStorage, ignored))) {
        return;
    }
    fs::copy(stored / kLocalStorage, path_ / kLocalStorage,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks, ignored);
}

WebDataCopy::~WebDataCopy() {
    if (!path_.empty()) {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
}

}  // namespace morvi::fw
