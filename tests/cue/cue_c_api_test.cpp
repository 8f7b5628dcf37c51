// The exported cue functions, through the shipped library, on a process without a display.

#include <glib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "morvi_native.h"
#include "support/engine_events.h"

namespace {

using morvi::test::Event;

std::vector<Event>& gEvents = morvi::test::recordedEvents();
constexpr auto record = morvi::test::recordEvent;

// The cue runs on the main context, which nobody iterates here but this test.
void run_main_context() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

TEST(CueCApi, BackdropFiltersAreUnavailable) {
    EXPECT_EQ(morvi_native_cue_available(), 0);
}

TEST(CueCApi, WithoutADisplayACueIsRefusedUnderItsRevision) {
    morvi_native_cue_register(record);
    struct Case {
        double revision;
        double reported;
    };
    for (const Case c : {Case{12, 12}, Case{-3, 0}, Case{std::nan(""), 0}, Case{4e9, 4e9}}) {
        gEvents.clear();
        morvi_native_cue_show(1, 2, 3.0, 650, 1000, 650, c.revision);
        run_main_context();
        EXPECT_EQ(gEvents, (std::vector<Event>{{MORVI_CUE_UNAVAILABLE, c.reported, 0}}))
            << c.revision;
    }
    gEvents.clear();
    morvi_native_cue_cancel();
    run_main_context();
    EXPECT_TRUE(gEvents.empty());
}

}  // namespace
