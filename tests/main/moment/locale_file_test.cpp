#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "moment/locale_file.h"
#include "support/environment_fixture.h"

namespace morvi {
namespace {

// The shell's language at start and the user's choice, in a home of the test's own.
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
    std::filesystem::remove(file());
    std::filesystem::create_directory(file());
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

// A run that keeps no locale file (its folder takes no files) has the empty path: the system
// decides, and nothing is stored or removed.
TEST_F(StartLanguage, WithoutALocaleFileTheSystemDecidesAndNothingIsWritten) {
    write("en\n");
    EXPECT_EQ(start_language(system("de"), {}), "de");
    store_locale_file({}, "de");
    remove_locale_file({});
    std::ifstream stored(file(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), "en\n");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "locale"));
}

}  // namespace
}  // namespace morvi
