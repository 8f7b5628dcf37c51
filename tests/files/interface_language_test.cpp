// The rules that turn a language tag, the system's locale variables and the locale file's content
// into the interface language.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "files/interface_language.h"
#include "support/environment_fixture.h"

namespace morvi {
namespace {

// From the cases, letter case and surrounding white space (a no-break space too) do not matter,
// and only a leading "de" counts, so "deu" is German while "en-DE" is not. A tag that is empty or
// blank, too short, led by a dash or led by an invalid byte gives English.
TEST(LanguageFromTag, TagsStartingWithDeAreGermanEverythingElseEnglish) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"de", "de"},
        {"de-AT", "de"},
        {"DE", "de"},
        {"De-ch", "de"},
        {"  de-DE\n", "de"},
        {"deu", "de"},
        {"\u00a0de", "de"},  // no-break space is trimmed
        {"fr-FR", "en"},
        {"en-DE", "en"},
        {"", "en"},
        {"d", "en"},
        {"   ", "en"},
        {"-de", "en"},
        {"\xff"
         "de",
         "en"},
    };
    for (const auto& [tag, language] : cases) {
        // The tag is quoted so that a failing case with white space shows where that white space
        // lies.
        EXPECT_EQ(language_from_tag(tag), language) << '"' << tag << '"';
    }
}

// One environment, the tag it should yield, and the language that tag should map to.
struct SystemCase {
    std::map<std::string, std::string> variables;
    std::string tag;
    std::string language;
};

// The cases fix the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG. An empty LANGUAGE is skipped, and
// within LANGUAGE the first non-empty colon-separated entry wins ("::fr" gives "fr"). The codeset
// after "." and the modifier after "@" are dropped and "_" becomes "-". "C.UTF-8" counts as "C",
// and no variable at all gives an empty tag and English.
TEST(SystemLanguage, TheFirstLocaleVariableThatIsSetGivesTheTag) {
    const std::vector<SystemCase> cases{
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
    for (const SystemCase& c : cases) {
        const Environment environment = test::environment_of(c.variables);
        EXPECT_EQ(preferred_language_tag(environment), c.tag) << c.tag;
        // Both calls get the same environment, so the language follows from the tag, as "de-CH"
        // gives "de" and "fr" gives "en".
        EXPECT_EQ(system_language_code(environment), c.language) << c.tag;
    }
}

TEST(SystemLanguage, InvalidBytesAreReplacedSoTheTagIsText) {
    const Environment environment = test::environment_of({{"LANG", "de\xff_AT"}});
    // The invalid byte comes back as U+FFFD in its place, and the "_" still becomes "-" behind it.
    EXPECT_EQ(preferred_language_tag(environment), "de\uFFFD-AT");
}

// Unlike a tag, the content must be exactly "de" or "en" in lower case, with nothing but spaces,
// tabs, CR or LF around it. A region, a second word, a NUL or another encoding names no language.
TEST(LocaleFileContent, OnlyDeOrEnWithWhiteSpaceAroundIsALanguage) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"de", "de"},
        {"en\n", "en"},
        {" \ten \r\n", "en"},
        {"de\n\n", "de"},
        {"EN", std::nullopt},
        {"english", std::nullopt},
        {"de-AT", std::nullopt},
        {"de\nen", std::nullopt},
        {"", std::nullopt},
        {"\xef\xbb\xbf"
         "en",
         std::nullopt},  // a byte-order mark is not white space
        {std::string("en\0", 3), std::nullopt},
        {"\xff\xfe"
         "en",
         std::nullopt},  // not UTF-8
    };
    for (const auto& [content, language] : cases) {
        // nullopt means no stored choice. It is not read as English, so a later step can fall back
        // to the system.
        EXPECT_EQ(language_in_locale_file(content), language) << '"' << content << '"';
    }
}

}  // namespace
}  // namespace morvi
