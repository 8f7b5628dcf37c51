#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "main/support/environment_fixture.h"
#include "moment/locale_file.h"

namespace morvi {
namespace {

TEST(LocaleFile, OnlyDeOrEnWithWhiteSpaceAroundIsAccepted) {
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
    };
    for (const auto& [content, language] : cases) {
        EXPECT_EQ(language_in_locale_file(content), language) << '"' << content << '"';
    }
}

class StartLanguage : public ::testing::Test {
  protected:
    Environment system(const std::string& language) {
        return test::environment_of({{"HOME", home_.string()}, {"LANGUAGE", language}});
    }
    std::filesystem::path file() const { return locale_file(home_.path() / ".local/share/morvi"); }
    void write(const std::string& content) {
        std::filesystem::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << content;
    }

    test::TestHome home_;
};

TEST_F(StartLanguage, TheFileWinsOverTheSystem) {
    write("en\n");
    EXPECT_EQ(start_language(system("de"), file()), "en");
}

TEST_F(StartLanguage, WithoutAUsableFileTheSystemDecides) {
    EXPECT_EQ(start_language(system("de_AT"), file()), "de");
    EXPECT_EQ(start_language(system("fr"), file()), "en");
    write("EN");
    EXPECT_EQ(start_language(system("de"), file()), "de");
    write("english\n");
    EXPECT_EQ(start_language(system("de"), file()), "de");
}

TEST_F(StartLanguage, StoringWritesTheCodeAndALineFeedAndRemovingFallsBackToTheSystem) {
    store_locale_file(file(), "en");
    std::ifstream stored(file(), std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(stored), {}};
    EXPECT_EQ(content, "en\n");
    EXPECT_EQ(start_language(system("de"), file()), "en");

    remove_locale_file(file());
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(start_language(system("de"), file()), "de");
    remove_locale_file(file());  // already gone: nothing happens
}

}  // namespace
}  // namespace morvi
