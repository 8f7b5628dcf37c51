#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "main/support/environment_fixture.h"
#include "moment/locale_file.h"
#include "platform/app_support.h"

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

TEST(LocaleFile, LivesUnderTheSameHomeAsTheEnginesFiles) {
    EXPECT_EQ(locale_file(test::environment_of({{"HOME", "/home/u"}})),
              "/home/u/Library/Application Support/Morvi/locale");
    // Without a usable HOME the account's home decides, as it does for the engine.
    const std::filesystem::path expected =
        std::filesystem::path(
            choose_home_folder(std::nullopt, account_home_folder()).value_or(".")) /
        "Library/Application Support/Morvi/locale";
    EXPECT_EQ(locale_file(test::environment_of({})), expected);
    EXPECT_EQ(locale_file(test::environment_of({{"HOME", "/home/\xff"}})), expected);
    EXPECT_EQ(locale_file(test::environment_of({{"HOME", "relative"}})), expected);
}

class StartLanguage : public ::testing::Test {
  protected:
    Environment system(const std::string& language) {
        return test::environment_of({{"HOME", home_.string()}, {"LANGUAGE", language}});
    }
    void write(const std::string& content) {
        const std::filesystem::path file = locale_file(system("de"));
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

    test::TestHome home_;
};

TEST_F(StartLanguage, TheFileWinsOverTheSystem) {
    write("en\n");
    EXPECT_EQ(start_language(system("de")), "en");
}

TEST_F(StartLanguage, WithoutAUsableFileTheSystemDecides) {
    EXPECT_EQ(start_language(system("de_AT")), "de");
    EXPECT_EQ(start_language(system("fr")), "en");
    write("EN");
    EXPECT_EQ(start_language(system("de")), "de");
    write("english\n");
    EXPECT_EQ(start_language(system("de")), "de");
}

TEST_F(StartLanguage, StoringWritesTheCodeAndALineFeedAndRemovingFallsBackToTheSystem) {
    const std::filesystem::path file = locale_file(system("de"));
    store_locale_file(file, "en");
    std::ifstream stored(file, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(stored), {}};
    EXPECT_EQ(content, "en\n");
    EXPECT_EQ(start_language(system("de")), "en");

    remove_locale_file(file);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(start_language(system("de")), "de");
    remove_locale_file(file);  // already gone: nothing happens
}

}  // namespace
}  // namespace morvi
