/*
 * These tests run small shell commands through run_program and start_program and check what the
 * child sees. run_program's result tells apart a success, a non-zero exit and a program that could
 * not start, whose error names it. Both calls give the child the file mask they are passed,
 * whatever mask the test process has set. started_file_mask keeps the mask in force when the
 * process began. Every test restores the mask it sets with ScopedUmask, which the last test relies
 * on.
 */
#include "files/user_programs.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/scoped_umask.h"
#include "support/temp_folder.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;

// This gives four octal digits with leading zeros, the form the shell's umask prints; 022 gives
// "0022".
std::string octal(mode_t mask) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mask));
    return text;
}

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
    // The test's own mask 077 differs from 022 and 002, so a child that inherited it would fail
    // those two cases.
    const ScopedUmask own(077);
    for (const mode_t mask : {mode_t{022}, mode_t{002}, mode_t{077}}) {
        EXPECT_TRUE(run_program({"sh", "-c", "test \"$(umask)\" = " + octal(mask)}, mask).succeeded)
            << octal(mask);
    }
}

TEST(StartProgram, TheProgramRunsOnItsOwnWithTheMaskItIsGiven) {
    TempFolder folder;
    const ScopedUmask own(077);
    const fs::path record = folder.path() / "mask";
    // $0 is the record path given after the script. Writing to a .part file and renaming it makes
    // the record appear only when complete, so the wait below never reads it half written.
    EXPECT_EQ(
        start_program({"sh", "-c", "umask > \"$0.part\" && mv \"$0.part\" \"$0\"", record.string()},
                      002),
        "");
    // A generous limit only against a hang.
    for (int waited = 0; !fs::exists(record) && waited < 1500; ++waited) {
        // At most 1500 waits of 20 ms, about 30 seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string mask;
    std::ifstream(record) >> mask;
    EXPECT_EQ(mask, "0002");

    // An empty string means started; otherwise the message names the program.
    EXPECT_NE(start_program({"morvi-test-no-such-program"}, 022).find("morvi-test-no-such-program"),
              std::string::npos);
}

TEST(StartedFileMask, IsTheMaskTheProcessStartedWithNotTheOneItSetsLater) {
    // The other tests here restore the mask they set: the started one is still in force.
    const mode_t in_force = umask(077);
    // umask can only be read by setting it, so 077 is set and the old value put back at once.
    umask(in_force);
    EXPECT_EQ(started_file_mask(), in_force);
    // Picks a mask that surely differs from in_force, so an equal result cannot come from the
    // later call.
    const ScopedUmask later(in_force == 077 ? 022 : 077);
    EXPECT_EQ(started_file_mask(), in_force);
}

}  // namespace
}  // namespace morvi
