#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morvi {

// What the user sets reaches the application's folder only while the folder takes files. The
// engine's preferences and the locale file are written by the shell, which can write them again;
// the pages keep their settings and language in the web view's storage, which the web view
// writes on its own and does not write again when a write fails (a full disk), though the page
// goes on showing what was set. So the keeper looks at the folder (once a second in the
// application, away from the UI thread, one look at a time): from a look that finds it taking no
// files (or from a start that found so) to the first that finds it taking files again, what is set
// may not reach the disk. That look has the shell's and the engine's stores save there again, and
// asks the main page to store everything again, which also tells the shell the page's language
// for its locale file; until the page reports that it has, it is asked again now and then (a
// request that reaches it while it loads again, or before it listens, is lost). Each of its log
// lines is said once a run. Pure logic: the caller brings the time and carries out the looks.
class SettingsKeeper {
  public:
    using Time = std::chrono::steady_clock::time_point;

    // How long the page has to report that it stored again before it is asked once more.
    static constexpr std::chrono::seconds kAskAgainAfter{5};

    struct Io {
        // Starts a look at the folder; its answer comes to `looked`, on the keeper's thread.
        std::function<void()> look;
        // The folder takes files again: from now on the shell's and the engine's stores save there,
        // and at once what they could not save.
        std::function<void()> save_again;
        // Asks the main page to store again; false when the page could not be asked.
        std::function<bool()> ask_page_to_store_again;
        std::function<void(std::string_view line)> log;
    };

    // `folder`: the application's folder, named in the log; whether the start found it taking
    // files (when not, what the pages keep lies in a copy that goes back at the end of the run).
    SettingsKeeper(std::string folder, bool took_files_at_start, Io io);

    // Once a second: a look unless one is still out (a folder that hangs is not asked twice), and
    // the page asked again when it is due.
    void tick(Time now);

    // A look's answer: why the folder takes no files now, or nothing when it takes them.
    void looked(Time now, const std::optional<std::string>& refusal);

    // The main page reports that it has stored everything again.
    void page_stored();

    // At the end of the run: says what may be lost. Nothing is looked at or asked after it.
    void finish();

  private:
    void ask_when_due(Time now);
    void say_once(bool& said, const std::string& what);

    std::string folder_;
    Io io_;
    bool took_files_at_start_;
    bool takes_files_;
    bool look_out_ = false;
    bool finished_ = false;
    // What the page stored may not be on disk until it stores again.
    bool page_behind_;
    // When the page was last asked in this spell of the folder taking files.
    std::optional<Time> asked_at_;
    bool said_refused_ = false;
    bool said_again_ = false;
    bool said_lost_ = false;
};

}  // namespace morvi
