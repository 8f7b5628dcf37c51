#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "main/support/environment_fixture.h"
#include "moment/system_language.h"

namespace morvi {
namespace {

struct Case {
    std::map<std::string, std::string> variables;
    std::string tag;
    std::string language;
};

TEST(SystemLanguage, TheFirstLocaleVariableThatIsSetGivesTheTag) {
    const std::vector<Case> cases{
        {{{"LANG", "de_AT.UTF-8"}}, "de-AT", "de"},
        {{{"LANG", "fr_FR.UTF-8"}}, "fr-FR", "en"},
        {{{"LANG", "sr_RS.UTF-8@latin"}}, "sr-RS", "en"},
        {{{"LANG", "de"}}, "de", "de"},
        {{{"LANGUAGE", "de_CH:en_GB"}, {"LANG", "en_US.UTF-8"}}, "de-CH", "de"},
        {{{"LANGUAGE", "::fr"}, {"LANG", "de_DE.UTF-8"}}, "fr", "en"},
        {{{"LANGUAGE", ""}, {"LC_ALL", "de_DE.UTF-8"}}, "de-DE", "de"},
        {{{"LC_ALL", "en_GB.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}}, "en-GB", "en"},
        {{{"LC_MESSAGES", "de_DE.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "de-DE", "de"},
        // "C" and "POSIX" name no language, even when a later variable would.
        {{{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, "", "en"},
        {{{"LC_ALL", "C.UTF-8"}}, "", "en"},
        {{{"LANG", "POSIX"}}, "", "en"},
        {{}, "", "en"},
    };
    for (const Case& c : cases) {
        const Environment environment = test::environment_of(c.variables);
        EXPECT_EQ(preferred_language_tag(environment), c.tag) << c.tag;
        EXPECT_EQ(system_language_code(environment), c.language) << c.tag;
    }
}

TEST(SystemLanguage, InvalidBytesAreReplacedSoTheTagIsText) {
    const Environment environment = test::environment_of({{"LANG", "de\xff_AT"}});
    EXPECT_EQ(preferred_language_tag(environment), "de\uFFFD-AT");
    EXPECT_EQ(system_language(environment).text(), "\"de\uFFFD-AT\"");
}

TEST(SystemLanguage, TheCommandAnswersTheTagAsAJsonString) {
    const fw::CommandResult tag = system_language(test::environment_of({{"LANG", "de_AT.UTF-8"}}));
    ASSERT_TRUE(tag.ok());
    EXPECT_EQ(tag.text(), "\"de-AT\"");
    EXPECT_EQ(system_language(test::environment_of({})).text(), "\"\"");
}

}  // namespace
}  // namespace morvi
