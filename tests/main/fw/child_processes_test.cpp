/*
 * Finding a parent's running children by program name in a process table, and ending them by a
 * deadline. The first suite builds a fake table in a temporary folder, a stat and a cmdline file
 * for each numbered process, and asks for the children of 42 running "WebKitNetworkProcess". The
 * second pair forks real children whose first argument carries the looked-for name, then calls
 * end_children with a deadline and a pause that runs between its checks, and reads what it reports
 * killed against how each child really ended.
 */
#include "fw/gtk/child_processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace morvi::fw {
namespace {

namespace fs = std::filesystem;

struct Process {
    std::string pid;
    std::string stat;
    std::string cmdline;
};

struct ChildrenCase {
    const char* name;
    std::vector<Process> processes;
    std::vector<int> found;
};

class RunningChildren : public ::testing::TestWithParam<ChildrenCase> {};

// Each case writes its processes' files, then the table is searched for children of 42 under the
// network process's name.
TEST_P(RunningChildren, AreReadFromTheProcessTable) {
    TempFolder proc;
    for (const Process& process : GetParam().processes) {
        fs::create_directories(proc.path() / process.pid);
        std::ofstream(proc.path() / process.pid / "stat") << process.stat;
        std::ofstream(proc.path() / process.pid / "cmdline", std::ios::binary) << process.cmdline;
    }
    // A non-numbered entry like the real table's "self" sits beside the processes; no case expects
    // it among the found.
    fs::create_directories(proc.path() / "self");
    std::ofstream(proc.path() / "self" / "stat") << "42 (morvi) S 1 42";
    EXPECT_EQ(running_children(proc.path(), 42, "WebKitNetworkProcess"), GetParam().found);
}

// A real command line: arguments separated by NUL bytes, the first a full path. The stat's short
// command name is cut, so only this file carries the whole program name.
const std::string kNetwork =
    std::string("/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitNetworkProcess") + '\0' + "7" +
    '\0' + "12";

INSTANTIATE_TEST_SUITE_P(
    Table, RunningChildren,
    ::testing::Values(
        ChildrenCase{"none", {{"1", "1 (init) S 0 1", "/sbin/init"}}, {}},
        ChildrenCase{
            "the network process", {{"50", "50 (WebKitNetworkP) S 42 42", kNetwork}}, {50}},
        ChildrenCase{
            "a web process", {{"51", "51 (WebKitWebProces) S 42 42", "WebKitWebProcess"}}, {}},
        ChildrenCase{"another parent's", {{"52", "52 (WebKitNetworkP) S 7 7", kNetwork}}, {}},
        ChildrenCase{
            "ended, not yet reaped", {{"53", "53 (WebKitNetworkP) Z 42 42", kNetwork}}, {}},
        // The command is free text: "S 42" inside it names no parent.
        ChildrenCase{
            "a command that looks like fields", {{"54", "54 (x) S 42 (y) S 9 54", kNetwork}}, {}},
        ChildrenCase{"a command with a parenthesis", {{"55", "55 (a) b) D 42 55", kNetwork}}, {55}},
        ChildrenCase{
            "a stat cut short", {{"56", "56 (trunc", kNetwork}, {"57", "", kNetwork}}, {}}),
    [](const ::testing::TestParamInfo<ChildrenCase>& info) {
        // Test names may hold only letters, digits and underscores, so every other character of
        // the case's name becomes an underscore.
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

// A child that runs `argv0`'s program under the name looked for; `/bin/cat` ends when its input
// closes.
pid_t start_child(const char* program, const char* argv0, const char* argument, int input = -1) {
    // In the child, the given descriptor becomes standard input, and the program runs with argv0
    // as its first argument; a failed exec ends the child with 127.
    const pid_t child = fork();
    if (child == 0) {
        if (input >= 0) {
            dup2(input, 0);
        }
        execl(program, argv0, argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

// Waits until the children run the program under the name: the exec replaces the forked copy's
// command line in its own time.
bool running_as(const char* program, std::size_t count) {
    // Up to 60000 tries a millisecond apart, about a minute, before giving up.
    for (int tries = 0; tries < 60000; ++tries) {
        if (running_children("/proc", getpid(), program).size() == count) {
            return true;
        }
        usleep(1000);
    }
    return false;
}

const std::vector<std::string> kWebKit{"WebKitWebProcess", "WebKitNetworkProcess"};

// Passed to end_children as the wait between its looks at the table.
void pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(EndChildren, WaitsForTheNamedChildrenToEndOnTheirOwnAndKillsNone) {
    int pipe_ends[2];
    // Closed on exec: only the test holds the writing end, and the readers see its close.
    ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
    const pid_t web = start_child("/bin/cat", "WebKitWebProcess", nullptr, pipe_ends[0]);
    const pid_t network = start_child("/bin/cat", "WebKitNetworkProcess", nullptr, pipe_ends[0]);
    const pid_t other = start_child("/bin/sleep", "sleep", "600");
    // The children hold their own copies of the read end; the test keeps only the writer.
    close(pipe_ends[0]);
    ASSERT_TRUE(running_as("WebKitWebProcess", 1));
    ASSERT_TRUE(running_as("WebKitNetworkProcess", 1));

    // They end while the end waits, as WebKit's do once their web views are gone.
    std::thread ending([writer = pipe_ends[1]] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Closing the only writer ends both cats, each with status 0, about 200 ms into the wait.
        close(writer);
    });
    // A minute is far past the 200 ms the children need, so end_children should find them gone
    // long before the deadline.
    const std::vector<KilledChild> killed =
        end_children(kWebKit, std::chrono::steady_clock::now() + std::chrono::minutes(1), pause);
    ending.join();

    EXPECT_TRUE(killed.empty()) << "one that ends on its own is not killed";
    for (const pid_t child : {web, network}) {
        int status = 0;
        // The children are still there to reap, so their exit status shows how they ended.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << child;
    }
    int status = 0;
    // WNOHANG answers 0 while the sleep runs; it is then killed and reaped so that it outlives no
    // test.
    EXPECT_EQ(waitpid(other, &status, WNOHANG), 0) << "a child of another program was ended";
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
}

// One that does not end, stuck or stopped, is killed at the deadline and answered.
TEST(EndChildren, KillsThoseStillThereAtTheDeadline) {
    const pid_t stuck = start_child("/bin/sleep", "WebKitWebProcess", "600");
    const pid_t stopped = start_child("/bin/sleep", "WebKitNetworkProcess", "600");
    ASSERT_TRUE(running_as("WebKitWebProcess", 1));
    ASSERT_TRUE(running_as("WebKitNetworkProcess", 1));
    // A stopped child cannot end on its own; WUNTRACED makes waitpid report the stop, so the test
    // knows it took hold before end_children starts.
    ASSERT_EQ(kill(stopped, SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(waitpid(stopped, &status, WUNTRACED), stopped);
    ASSERT_TRUE(WIFSTOPPED(status));

    // With a 100 ms deadline both children, whose sleep lasts 600 seconds, are still there when it
    // passes.
    std::vector<KilledChild> killed = end_children(
        kWebKit, std::chrono::steady_clock::now() + std::chrono::milliseconds(100), pause);

    // Sorted by program so that the checks do not rest on the order in which end_children lists
    // them.
    std::sort(killed.begin(), killed.end(),
              [](const KilledChild& a, const KilledChild& b) { return a.program < b.program; });
    ASSERT_EQ(killed.size(), 2u);
    EXPECT_EQ(killed[0].pid, stopped);
    EXPECT_EQ(killed[0].program, "WebKitNetworkProcess");
    EXPECT_TRUE(killed[0].stopped);
    EXPECT_EQ(killed[1].pid, stuck);
    EXPECT_EQ(killed[1].program, "WebKitWebProcess");
    EXPECT_FALSE(killed[1].stopped);
    // Both were ended by SIGKILL, the stopped one too, and are reaped here.
    for (const pid_t child : {stuck, stopped}) {
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << child;
    }
}

}  // namespace
}  // namespace morvi::fw
