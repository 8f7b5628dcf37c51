/*
 * check and finish share waiting_, and each message goes through say_once with its own flag. check
 * sets waiting_ on any refusal. It clears waiting_ only once the folder takes files and the page
 * has been asked successfully. finish logs only while waiting_ still holds.
 */
#include "app/page_storage_keeper.h"

#include <utility>

namespace morvi {

PageStorageKeeper::PageStorageKeeper(std::string folder, Io io)
    : folder_(std::move(folder)), io_(std::move(io)) {}

void PageStorageKeeper::check() {
    if (const std::optional<std::string> refusal = io_.folder_refusal()) {
        say_once(said_refused_,
                 "what is set in the window is not written while the folder takes "
                 "no files (" +
                     *refusal + "); it is written again once it does");
        waiting_ = true;
        return;
    }
    // A failed ask leaves waiting_ set, so the next check asks again. Example sequence: refused,
    // refused, taking files but the ask fails, taking files and the ask succeeds. This logs
    // "refused" once, at the first check, and "again" once, at the fourth.
    if (waiting_ && io_.ask_page_to_store_again()) {
        waiting_ = false;
        say_once(said_again_,
                 "what is set in the window is written again, now that the folder "
                 "takes files");
    }
}

void PageStorageKeeper::finish() {
    if (waiting_) {
        say_once(said_lost_,
                 "what was set in the window while the folder took no files may be "
                 "lost: the run ended before it could be written again");
    }
}

// Every line is prefixed with the folder and written at most once per flag per keeper.
void PageStorageKeeper::say_once(bool& said, const std::string& what) {
    if (!said) {
        said = true;
        io_.log("the pages' storage in " + folder_ + ": " + what);
    }
}

}  // namespace morvi
