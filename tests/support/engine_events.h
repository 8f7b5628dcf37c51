#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <vector>

namespace morvi::test {

// One engine event as the callback received it.
struct Event {
    int code;
    double a;
    double b;

    bool operator==(const Event&) const = default;
};

inline void PrintTo(const Event& event, std::ostream* out) {
    *out << "{" << event.code << ", " << event.a << ", " << event.b << "}";
}

// The events the engine and cue callbacks sent. The callbacks carry no user data and tests run
// one at a time, so one list serves; a fixture clears it when it starts.
inline std::vector<Event>& recordedEvents() {
    static std::vector<Event> events;
    return events;
}

// A NativeCallback that adds to recordedEvents().
inline void recordEvent(std::int32_t code, double a, double b) {
    recordedEvents().push_back({code, a, b});
}

inline std::vector<int> codes(const std::vector<Event>& events) {
    std::vector<int> result;
    for (const Event& event : events)
        result.push_back(event.code);
    return result;
}

// The events with this code, in order.
inline std::vector<Event> only(const std::vector<Event>& events, int code) {
    std::vector<Event> result;
    std::copy_if(events.begin(), events.end(), std::back_inserter(result),
                 [code](const Event& event) { return event.code == code; });
    return result;
}

}  // namespace morvi::test
