#include <gtest/gtest.h>

#include "moment/system_language.h"
#include "support/environment_fixture.h"

namespace morvi {
namespace {

TEST(SystemLanguage, TheCommandAnswersTheTagAsAJsonString) {
    const fw::CommandResult tag = system_language(test::environment_of({{"LANG", "de_AT.UTF-8"}}));
    ASSERT_TRUE(tag.ok());
    EXPECT_EQ(tag.text(), "\"de-AT\"");
    EXPECT_EQ(system_language(test::environment_of({})).text(), "\"\"");
    // Invalid bytes are replaced, so the answer is text.
    EXPECT_EQ(system_language(test::environment_of({{"LANG", "de\xff_AT"}})).text(),
              "\"de\uFFFD-AT\"");
}

}  // namespace
}  // namespace morvi
