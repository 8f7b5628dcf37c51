/*
 * Checks that take_string copies a C-heap string from the engine into a std::string, reads a null
 * pointer as "{}", and replaces bytes that are not valid UTF-8.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "native/take_string.h"

namespace morvi::native_bridge {
namespace {

// The engine hands out strings from the C heap.
char* engine_copy(const char* text) {
    return strdup(text);
}

TEST(TakeString, CopiesTheEnginesTextAndReleasesIt) {
    EXPECT_EQ(take_string(engine_copy("{\"camera\":\"Kamera ä\"}")), "{\"camera\":\"Kamera ä\"}");
    EXPECT_EQ(take_string(engine_copy("")), "");
}

TEST(TakeString, NoStringReadsAsTheEmptyObject) {
    EXPECT_EQ(take_string(nullptr), "{}");
}

TEST(TakeString, BytesThatAreNotUtf8AreReplaced) {
    // A lone 0xff and a 0xc3 with nothing after it each become one replacement character.
    EXPECT_EQ(take_string(engine_copy("a\xff"
                                      "b\xc3")),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
}

}  // namespace
}  // namespace morvi::native_bridge
