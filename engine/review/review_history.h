#pragma once

#include <map>
#include <optional>
#include <string>

#include "preferences/preferences.h"
#include "review/review_day.h"

namespace morvi {

// What can be read of the stored review value: the UTF-8 JSON text of an object from day key to
// day. A value that cannot be read whole still gives every day that can.
struct ReviewHistory {
    std::map<std::string, ReviewDay> days;
    // Why the value could not be read whole; nothing when every part of it was read.
    std::optional<std::string> problem;
};

// Data is the stored form; text holding the same JSON is read too, but counts as a problem
// because the next save changes its kind. From a text that is not valid JSON, the days complete
// before the damage are read.
ReviewHistory readReviewHistory(const PreferenceValue& stored);

}  // namespace morvi
