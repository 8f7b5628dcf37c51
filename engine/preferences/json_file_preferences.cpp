/*
 * Loads the preferences file into the inherited map at construction and rewrites the whole file
 * through persist after each change. load reads at most kLargestFile bytes, parses them without
 * exceptions, and keeps each entry that preference_from_json accepts. Contents that cannot be used
 * go to setAside, which renames them or, while the store may not write, only records why in
 * unreadable_ until folderTakesFiles. persist turns the whole map into indented JSON, makes the
 * private folder, writes through write_store_file, and keeps unsaved_ true until a write succeeds.
 */
#include "preferences/json_file_preferences.h"

#include <ctime>
#include <string>

#include <nlohmann/json.hpp>

#include "files/app_support.h"
#include "files/log.h"
#include "files/private_folder.h"
#include "files/store_file.h"
#include "preferences/preference_json.h"

namespace morvi {

namespace {

std::string utc_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    // The stamp is 16 characters, such as "20000101T000000Z", well within the buffer; gmtime_r
    // fills a local struct instead of a shared one.
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return std::string(text, length);
}

void warn(const std::filesystem::path& file, std::string_view what) {
    log_warning("preferences " + file.string() + ": " + std::string(what));
}

void remove_leftovers(const std::filesystem::path& file) {
    // The file_time_type clock is the one last_write_time reports in, so the age comparison is
    // between like values.
    const auto now = std::filesystem::file_time_type::clock::now();
    if (const int removed = remove_stale_temporaries(file, now); removed > 0) {
        warn(file, "removed " + std::to_string(removed) +
                       " temporary file(s) an interrupted save left behind");
    }
}

}  // namespace

std::optional<std::filesystem::path> JsonFilePreferences::defaultFile() {
    auto folder = morvi_support_folder();
    if (!folder)
        return std::nullopt;
    return *folder / "preferences.json";
}

JsonFilePreferences::JsonFilePreferences(std::optional<std::filesystem::path> file, bool writable)
    : file_(std::move(file)), writable_(writable) {
    // load runs before the object is shared, so it fills values_ without taking the lock.
    load();
}

void JsonFilePreferences::load() {
    if (!file_) {
        log_warning("preferences: there is no home folder; settings last for this run only");
        return;
    }
    // Leftovers are removed only when writing is allowed, so a store that may not write leaves its
    // folder as it is.
    if (writable_)
        remove_leftovers(*file_);

    const StoreFileContents contents = read_store_file(*file_, kLargestFile);
    if (contents.outcome == StoreFileContents::Outcome::Missing)
        return;
    if (contents.outcome == StoreFileContents::Outcome::Refused) {
        setAside(contents.problem);
        return;
    }
    const auto& bytes = contents.bytes;
    // With exceptions off, bad JSON yields a discarded value instead of a throw.
    const auto document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    // A top-level array, string or number is set aside like unparsable text.
    if (document.is_discarded() || !document.is_object()) {
        setAside("is not a JSON object");
        return;
    }
    for (const auto& [key, json] : document.items()) {
        if (auto value = preference_from_json(json)) {
            values_.insert_or_assign(key, std::move(*value));
        } else {
            warn(*file_, "skipped \"" + key + "\", a value of unknown shape");
        }
    }
}

// Renames whatever is at the name, a link included (its target stays untouched), so that the
// next save cannot overwrite it.
void JsonFilePreferences::setAside(std::string_view reason) {
    // Recording the reason lets folderTakesFiles move the file later, once writing is allowed.
    if (!writable_) {
        warn(*file_, std::string(reason) + "; starting empty, the file is left as it is");
        unreadable_ = std::string(reason);
        return;
    }
    const std::string base = file_->string() + ".corrupt-" + utc_stamp();
    std::filesystem::path aside = base;
    std::error_code error;
    // Numbers are tried as base, base-1, base-2 and so on until a name is free; symlink_status
    // counts a dangling link as taken.
    for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(aside, error)); ++n) {
        aside = base + "-" + std::to_string(n);
    }
    // Whether the name is a link is checked before the rename, since afterwards nothing stands at
    // that name.
    const bool link = std::filesystem::is_symlink(std::filesystem::symlink_status(*file_, error));
    std::filesystem::rename(*file_, aside, error);
    if (error) {
        warn(*file_, std::string(reason) +
                         "; starting empty, but it could not be moved aside: " + error.message());
    } else if (link) {
        warn(*file_, std::string(reason) + "; the symbolic link was moved aside to " +
                         aside.string() + " (what it leads to is left as it is); starting empty");
    } else {
        warn(*file_,
             std::string(reason) + "; moved aside to " + aside.string() + "; starting empty");
    }
}

bool JsonFilePreferences::set(std::string_view key, PreferenceValue value) {
    // The check comes before the base set, so a refused value neither changes the map nor counts
    // as a write.
    if (auto problem = json_cannot_hold(key, value)) {
        warn(file_.value_or("preferences.json"),
             "not storing \"" + std::string(key) + "\": " + *problem);
        return false;
    }
    return MemoryPreferences::set(key, std::move(value));
}

bool JsonFilePreferences::folderTakesFiles() {
    // persist is called directly here, so the lock is taken here, as the base class's set and
    // remove do before calling persist.
    const std::lock_guard lock(mutex_);
    if (!file_)
        return false;
    if (!writable_) {
        // writable_ is set before setAside, so setAside renames the file instead of only recording
        // the reason again.
        writable_ = true;
        remove_leftovers(*file_);
        // Only what still stands at the name; a file that went meanwhile needs no moving.
        std::error_code error;
        if (unreadable_ && std::filesystem::exists(std::filesystem::symlink_status(*file_, error)))
            setAside(*unreadable_);
        unreadable_.reset();
    }
    // A store with no unsaved change returns true without writing.
    return !unsaved_ || persist(values_);
}

bool JsonFilePreferences::persist(const Values& values) {
    // Every early return below leaves the flag true; only a successful write clears it.
    unsaved_ = true;
    // A folder that takes no files was reported once, when the application settled it.
    if (!file_ || !writable_)
        return false;
    auto document = nlohmann::json::object();
    for (const auto& [key, value] : values)
        document[key] = preference_to_json(value);
    // Indented by two spaces and ending in a newline; this exact text is both size-checked and
    // written.
    const std::string text = document.dump(2) + "\n";
    // What the next start would refuse to read must not replace a file it can read.
    if (text.size() > kLargestFile) {
        warn(*file_,
             "not written: it would be larger than " + std::to_string(kLargestFile) + " bytes");
        return false;
    }

    const std::filesystem::path folder = file_->parent_path();
    if (!folder.empty()) {
        if (const auto error = make_private_folder(folder)) {
            warn(*file_, "cannot create its folder: " + error.message());
            return false;
        }
    }
    const StoreWrite written = write_store_file(*file_, text);
    if (written.problem) {
        // Told once, not at every change.
        if (!written.problem->repeated)
            warn(*file_, "not written: " + written.problem->message);
        return false;
    }
    // A write can succeed and still report something it replaced, which is logged as a note.
    if (written.replaced)
        warn(*file_, replaced_note(*written.replaced));
    unsaved_ = false;
    return true;
}

}  // namespace morvi
