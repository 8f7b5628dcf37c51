/*
 * Checks that the capture setting reaches the engine on a thread other than the caller's, and that
 * the answer carries the setting the engine holds afterwards rather than the requested one.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "main/commands/command_table_fixture.h"

namespace morvi::test {
namespace {

using Calls = std::vector<std::string>;

TEST_F(CommandTableTest, CaptureSettingIsWrittenAndReadBackOffTheUiThread) {
    engine.stores_capture_setting = false;  // the engine keeps captures allowed
    // A write the engine does not keep still answers true, the value it holds.
    EXPECT_EQ(invoke("native_capture_set_allowed", R"({"allowed":false})"), R"({"value":true})");
    EXPECT_EQ(engine.calls(), Calls{"capture_set_allowed(false)"});
    EXPECT_NE(engine.capture_thread(), std::this_thread::get_id());

    engine.stores_capture_setting = true;
    EXPECT_EQ(invoke("native_capture_set_allowed", R"({"allowed":false})"), R"({"value":false})");
    EXPECT_EQ(invoke("native_capture_allowed", "{}"), R"({"value":false})");
    EXPECT_NE(engine.capture_thread(), std::this_thread::get_id());
}

}  // namespace
}  // namespace morvi::test
