#include "fw/gtk/child_processes.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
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

TEST_P(RunningChildren, AreReadFromTheProcessTable) {
    TempFolder proc;
    for (const Process& process : GetParam().processes) {
        fs::create_directories(proc.path() / process.pid);
        std::ofstream(proc.path() / process.pid / "stat") << process.stat;
        std::ofstream(proc.path() / process.pid / "cmdline", std::ios::binary) << process.cmdline;
    }
    fs::create_directories(proc.path() / "self");
    std::ofstream(proc.path() / "self" / "stat") << "42 (morvi) S 1 42";
    EXPECT_EQ(running_children(proc.path(), 42, "WebKitNetworkProcess"), GetParam().found);
}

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
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

// A child that runs the program under the name looked for, until it is ended; one that ignores
// SIGTERM when `ignoring` (the disposition outlives the exec).
pid_t start_child(const char* program, bool ignoring = false) {
    const pid_t child = fork();
    if (child == 0) {
        if (ignoring) {
            signal(SIGTERM, SIG_IGN);
        }
        execl("/bin/sleep", program, "600", static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

// Waits until the children run the program under the name: the exec replaces the forked copy's
// command line in its own time.
bool running_as(const char* program, std::size_t count) {
    for (int tries = 0; tries < 60000; ++tries) {
        if (running_children("/proc", getpid(), program).size() == count) {
            return true;
        }
        usleep(1000);
    }
    return false;
}

TEST(EndChildren, EndsTheNamedChildrenAndNoOther) {
    const pid_t network = start_child("WebKitNetworkProcess");
    const pid_t other = start_child("sleep");
    ASSERT_GT(network, 0);
    ASSERT_GT(other, 0);
    ASSERT_TRUE(running_as("WebKitNetworkProcess", 1));
    ASSERT_EQ(running_children("/proc", getpid(), "WebKitNetworkProcess"),
              std::vector<int>{network});

    EXPECT_EQ(end_children("WebKitNetworkProcess",
                           std::chrono::steady_clock::now() + std::chrono::minutes(1)),
              std::vector<int>{})
        << "one that ends when asked is not killed";

    EXPECT_TRUE(running_children("/proc", getpid(), "WebKitNetworkProcess").empty());
    int status = 0;
    ASSERT_EQ(waitpid(network, &status, 0), network);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(waitpid(other, &status, WNOHANG), 0) << "a child of another program was ended";
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
}

// One that does not end when asked, ignoring the request or stopped, is killed at the deadline
// and answered.
TEST(EndChildren, KillsThoseStillRunningAtTheDeadline) {
    const pid_t ignoring = start_child("WebKitNetworkProcess", true);
    const pid_t stopped = start_child("WebKitNetworkProcess");
    ASSERT_TRUE(running_as("WebKitNetworkProcess", 2));
    ASSERT_EQ(kill(stopped, SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(waitpid(stopped, &status, WUNTRACED), stopped);
    ASSERT_TRUE(WIFSTOPPED(status));

    std::vector<int> killed = end_children(
        "WebKitNetworkProcess", std::chrono::steady_clock::now() + std::chrono::milliseconds(100));

    std::sort(killed.begin(), killed.end());
    EXPECT_EQ(killed, (std::vector<int>{std::min(ignoring, stopped), std::max(ignoring, stopped)}));
    for (const pid_t child : {ignoring, stopped}) {
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << child;
    }
}

}  // namespace
}  // namespace morvi::fw
