/*
 * Tests run_program, which runs a program with the given arguments and file mask and returns a
 * ProgramExit. succeeded is true only for a zero exit; start_error stays empty for a program that
 * ran, even when it failed, and names the program when it could not be started.
 */
#include "commands/folder_opener.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace morvi::commands {
namespace {

TEST(RunProgram, TellsAFailedExitFromAProgramThatCannotStart) {
    const ProgramExit succeeded = run_program({"sh", "-c", "exit 0"}, 022);
    EXPECT_TRUE(succeeded.succeeded);
    EXPECT_EQ(succeeded.start_error, "");

    const ProgramExit exited_2 = run_program({"sh", "-c", "exit 2"}, 022);
    EXPECT_FALSE(exited_2.succeeded);
    EXPECT_EQ(exited_2.start_error, "");

    const ProgramExit missing = run_program({"morvi-test-no-such-program", "folder"}, 022);
    EXPECT_FALSE(missing.succeeded);
    EXPECT_NE(missing.start_error.find("morvi-test-no-such-program"), std::string::npos)
        << missing.start_error;
}

TEST(RunProgram, TheProgramGetsTheMaskItIsGivenNotTheApplications) {
    // The test's own mask is set to 077 and restored at the end, so the masks given to the child
    // can be told apart from the process's.
    const mode_t own = umask(077);
    for (const mode_t mask : {mode_t{022}, mode_t{002}, mode_t{077}}) {
        char expected[8];
        // %04o prints 022 as 0022, the form compared with the output of umask in sh.
        std::snprintf(expected, sizeof expected, "%04o", static_cast<unsigned>(mask));
        EXPECT_TRUE(run_program({"sh", "-c", std::string("test \"$(umask)\" = ") + expected}, mask)
                        .succeeded)
            << expected;
    }
    umask(own);
}

}  // namespace
}  // namespace morvi::commands
