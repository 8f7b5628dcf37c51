#include "commands/folder_opener.h"

#include <gtest/gtest.h>

namespace morvi::commands {
namespace {

TEST(RunProgram, TellsAFailedExitFromAProgramThatCannotStart) {
    const ProgramExit succeeded = run_program({"sh", "-c", "exit 0"});
    EXPECT_TRUE(succeeded.succeeded);
    EXPECT_EQ(succeeded.start_error, "");

    const ProgramExit exited_2 = run_program({"sh", "-c", "exit 2"});
    EXPECT_FALSE(exited_2.succeeded);
    EXPECT_EQ(exited_2.start_error, "");

    const ProgramExit missing = run_program({"morvi-test-no-such-program", "folder"});
    EXPECT_FALSE(missing.succeeded);
    EXPECT_NE(missing.start_error.find("morvi-test-no-such-program"), std::string::npos)
        << missing.start_error;
}

}  // namespace
}  // namespace morvi::commands
