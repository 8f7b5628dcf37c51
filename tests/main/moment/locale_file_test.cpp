#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "moment/locale_file.h"
#include "platform/locale_file.h"
#include "support/environment_fixture.h"
#include "support/scoped_environment.h"

namespace morvi {
namespace {

// The shell's language at start and the user's choice, in a home of the test's own.
class StartLanguage : public ::testing::Test {
  protected:
    Environment system(const std::string& language) {
        return test::environment_of({{"LANGUAGE", language}});
    }
    std::filesystem::path file() { return locale_file().value(); }
    void write(const std::string& content) {
        std::filesystem::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << content;
    }

    test::TestHome home_;
    test::ScopedEnvironment homeVariable_{"HOME", home_.string()};
    test::ScopedEnvironment dataVariable_{"XDG_DATA_HOME", (home_.path() / "data").string()};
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
    std::filesystem::remove(file());
    std::filesystem::create_directory(file());
    EXPECT_EQ(start_language(system("de")), "de");
}

TEST_F(StartLanguage, ARememberedChoiceHoldsUntilItIsForgotten) {
    remember_language("en");
    EXPECT_EQ(start_language(system("de")), "en");

    forget_language();
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(start_language(system("de")), "de");
    forget_language();  // already gone: nothing happens
}

}  // namespace
}  // namespace morvi
