/*
 * Tracks whether the application folder takes files and whether what the main page stored may
 * still be missing from disk, turning the caller's ticks, look answers and page reports into calls
 * on Io. tick keeps at most one look out; looked records its answer, and the first answer taking
 * files after a refusal triggers save_again and an ask to the page. page_stored clears the lag
 * only after such an ask, and finish stops ticks and logs what may be lost.
 */
#include "app/settings_keeper.h"

#include <utility>

namespace morvi {

// A start that found the folder taking no files begins with the page behind, so the first look
// that finds it taking files asks the page to store again.
SettingsKeeper::SettingsKeeper(std::string folder, bool took_files_at_start, Io io)
    : folder_(std::move(folder)),
      io_(std::move(io)),
      took_files_at_start_(took_files_at_start),
      takes_files_(took_files_at_start),
      page_behind_(!took_files_at_start) {}

void SettingsKeeper::tick(Time now) {
    if (finished_) {
        return;
    }
    if (!look_out_) {
        look_out_ = true;
        io_.look();
    }
    ask_when_due(now);
}

void SettingsKeeper::looked(Time now, const std::optional<std::string>& refusal) {
    look_out_ = false;
    if (refusal) {
        // A start that found the folder taking no files has said so already.
        if (takes_files_) {
            say_once(said_refused_, " takes no files (" + *refusal +
                                        "): what is set from now on is saved there as soon as "
                                        "it takes files");
        }
        takes_files_ = false;
        page_behind_ = true;
        // Dropping the last ask means a report arriving now answers no ask of a taking-files
        // spell, so page_stored ignores it.
        asked_at_.reset();
        return;
    }
    if (!takes_files_) {
        takes_files_ = true;
        io_.save_again();
        ask_when_due(now);
    }
}

void SettingsKeeper::ask_when_due(Time now) {
    // A failed ask leaves asked_at_ empty, so the next tick tries again; otherwise asks are spaced
    // by kAskAgainAfter, for example asked at t, again at t+5s.
    if (takes_files_ && page_behind_ && (!asked_at_ || now - *asked_at_ >= kAskAgainAfter) &&
        io_.ask_page_to_store_again()) {
        asked_at_ = now;
    }
}

void SettingsKeeper::page_stored() {
    // Only a report to a request of this spell tells that what the page keeps reached the disk.
    if (!takes_files_ || !page_behind_ || !asked_at_) {
        return;
    }
    page_behind_ = false;
    asked_at_.reset();
    say_once(said_again_, took_files_at_start_
                              ? " takes files again: what was set meanwhile is saved there"
                              : " takes files again: what is set in this run is saved there (what "
                                "the pages keep, at the end of the run)");
}

void SettingsKeeper::finish() {
    finished_ = true;
    if (!takes_files_) {
        say_once(said_lost_,
                 " took no files up to the end: what was set in this run while it "
                 "took none may be lost");
    } else if (page_behind_) {
        say_once(said_lost_,
                 ": what was set in the window while it took no files may be lost: "
                 "the run ended before the main page stored it again");
    }
}

void SettingsKeeper::say_once(bool& said, const std::string& what) {
    if (!said) {
        said = true;
        io_.log("application folder " + folder_ + what);
    }
}

}  // namespace morvi
