#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morvi {

// The pages keep the user's settings and language choice in the web view's storage, which the
// web view writes on its own and does not write again when a write fails: what is set while the
// application's folder takes no files (a full disk) would be gone at the next start, though the
// page goes on showing it. The keeper looks at the folder (once a second in the application);
// once the folder takes files again after it did not, it asks the main page to store everything
// again, which also tells the shell the language anew for its locale file. Each of its log lines
// is said once a run.
class PageStorageKeeper {
  public:
    struct Io {
        // Why the folder takes no files now; nothing when it does.
        std::function<std::optional<std::string>()> folder_refusal;
        // Asks the main page to store again; false when the page could not be asked.
        std::function<bool()> ask_page_to_store_again;
        std::function<void(std::string_view line)> log;
    };

    // `folder`: the application's folder, named in the log.
    PageStorageKeeper(std::string folder, Io io);

    // Looks at the folder: from a look that finds it taking no files to the first that finds it
    // taking files again, what the pages store may be lost; that first look asks the page to
    // store again (and the next look again, when the page could not be asked).
    void check();

    // At the end of the run: says when what the pages stored may be lost.
    void finish();

  private:
    void say_once(bool& said, const std::string& what);

    std::string folder_;
    Io io_;
    bool waiting_ = false;  // for the folder to take files, then for the page to be asked
    bool said_refused_ = false;
    bool said_again_ = false;
    bool said_lost_ = false;
};

}  // namespace morvi
