#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "preferences/preferences.h"
#include "review/review_day.h"
#include "scheduling/clock.h"

namespace morvi {

// Daily review statistics: approach moments, reliably observed time, calm time and the longest
// calm phase per local calendar day, kept in the user's preferences. Only the time between two
// valid samples at most one second apart counts, so pauses and tracking failures count neither
// as observed nor as calm. Not thread-safe: the engine calls it on its own queue only.
class ReviewStore {
  public:
    static constexpr std::string_view key = "morvi.native.review.v1";

    // Reads the recorded days. When the stored value cannot be read whole (not data, not JSON,
    // not an object, a day that cannot be read), every day that can be read is kept, and the
    // stored value itself is kept unchanged under "<key>.unreadable-<n>" (the first free n)
    // before any save replaces it; until that copy is in the preferences, nothing is saved.
    explicit ReviewStore(Preferences& defaults);

    // One analysed frame. `now` is monotonic seconds, `date` the frame's wall time (its local
    // day and hour); `valid`: a reliable observation; `quiet`: calm; `moment`: a new approach
    // episode was confirmed.
    void sample(double now, Clock::WallTime date, bool valid, bool quiet, bool moment);
    // Ends the current observation and saves.
    void interrupt();
    // Writes the whole history unless the stored value is already exactly that.
    void save();
    // The review document: {"today", "yesterday", "days"} for the local date of `now`.
    std::string json(Clock::WallTime now) const;

    static std::string dayKey(Clock::WallTime date);

    const std::map<std::string, ReviewDay>& days() const { return days_; }
    // Length of the current calm phase in seconds.
    double quietSeconds() const { return quietSeconds_; }

  private:
    struct Previous {
        double time;
        std::string day;
        bool quiet;
    };

    struct Aside {
        std::string key;
        PreferenceValue value;
    };
    // Stores the unreadable value under its own key if that is still due; false while it could
    // not be stored.
    bool keepAside();

    Preferences& defaults_;
    std::map<std::string, ReviewDay> days_;
    std::optional<Previous> previous_;
    double quietSeconds_ = 0;
    double lastSave_ = 0;
    std::optional<Aside> unsavedAside_;
};

}  // namespace morvi
