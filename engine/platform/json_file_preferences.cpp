/*
 * Keeps preferences as one JSON object file on top of the in-memory values of MemoryPreferences.
 * The constructor loads the file once; set refuses values JSON cannot hold before storing them;
 * persist writes the whole set back through a temporary file and a rename. A file that exists but
 * cannot be read, or is not a JSON object, is renamed aside under a UTC-stamped name, and the
 * store starts empty.
 */
#include "platform/json_file_preferences.h"

#include <cerrno>
#include <ctime>
#include <memory>
#include <string>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "platform/app_support.h"
#include "platform/log.h"
#include "platform/preference_json.h"

namespace morvi {

namespace {

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
    void operator()(void* memory) const { g_free(memory); }
};

// A compact UTC stamp: four-digit year, month, day, T, hour, minute, second and Z, sixteen
// characters in all, so the 32-byte buffer always holds it.
std::string utc_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return std::string(text, length);
}

void warn(const std::filesystem::path& file, std::string_view what) {
    log_warning("preferences " + file.string() + ": " + std::string(what));
}

}  // namespace

std::filesystem::path JsonFilePreferences::defaultFile() {
    return morvi_support_folder() / "preferences.json";
}

JsonFilePreferences::JsonFilePreferences(std::filesystem::path file) : file_(std::move(file)) {
    load();
}

void JsonFilePreferences::load() {
    gchar* raw = nullptr;
    gsize length = 0;
    GError* raw_error = nullptr;
    const bool read = g_file_get_contents(file_.c_str(), &raw, &length, &raw_error);
    std::unique_ptr<gchar, GFree> contents(raw);
    ErrorPtr error(raw_error);
    if (!read) {
        // A missing file is a first run and stays silent; any other read failure moves the file
        // aside, so its content is kept rather than overwritten by the next save.
        if (!g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT)) {
            setAside(std::string("cannot be read: ") + error->message);
        }
        return;
    }
    // Parsed without exceptions: malformed text yields a discarded value instead of throwing.
    const auto document = nlohmann::json::parse(raw, raw + length, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        setAside("is not a JSON object");
        return;
    }
    for (const auto& [key, json] : document.items()) {
        // Each entry is taken on its own: a value of unknown shape is skipped with a warning, and
        // the others still load.
        if (auto value = preference_from_json(json)) {
            values_.insert_or_assign(key, std::move(*value));
        } else {
            warn(file_, "skipped \"" + key + "\", a value of unknown shape");
        }
    }
}

void JsonFilePreferences::setAside(std::string_view reason) {
    const std::string base = file_.string() + ".corrupt-" + utc_stamp();
    std::filesystem::path aside = base;
    std::error_code error;
    // Counts up past any name already taken, even by a dangling link: a base name in use gives
    // base-1, then base-2.
    for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(aside, error)); ++n) {
        aside = base + "-" + std::to_string(n);
    }
    std::filesystem::rename(file_, aside, error);
    if (error) {
        warn(file_, std::string(reason) +
                        "; starting empty, but it could not be moved aside: " + error.message());
    } else {
        warn(file_,
             std::string(reason) + "; starting empty, the file is kept as " + aside.string());
    }
}

bool JsonFilePreferences::set(std::string_view key, PreferenceValue value) {
    // Refused values are warned about and never reach the in-memory store; the caller sees false.
    if (auto problem = json_cannot_hold(key, value)) {
        warn(file_, "not storing \"" + std::string(key) + "\": " + *problem);
        return false;
    }
    return MemoryPreferences::set(key, std::move(value));
}

bool JsonFilePreferences::persist(const Values& values) {
    auto document = nlohmann::json::object();
    for (const auto& [key, value] : values)
        document[key] = preference_to_json(value);
    const std::string text = document.dump(2) + "\n";

    const std::filesystem::path folder = file_.parent_path();
    // The folder is made private with mode 0700. An empty parent means a bare file name in the
    // working folder, which needs no folder made.
    if (!folder.empty() && g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
        warn(file_, std::string("cannot create its folder: ") + g_strerror(errno));
        return false;
    }
    // Temporary file, fsync, rename over the old file, fsync of the folder.
    constexpr auto kAtomicDurable = static_cast<GFileSetContentsFlags>(
        G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE);
    GError* raw_error = nullptr;
    // The file gets mode 0600; with the consistent flag, the old file is replaced only by a
    // complete new one.
    const bool written =
        g_file_set_contents_full(file_.c_str(), text.data(), static_cast<gssize>(text.size()),
                                 kAtomicDurable, 0600, &raw_error);
    ErrorPtr error(raw_error);
    if (!written) {
        warn(file_, std::string("cannot be written: ") + error->message);
        return false;
    }
    return true;
}

}  // namespace morvi
