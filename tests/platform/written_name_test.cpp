// Whatever stands at the name of a file Morvi writes, the store writer and the log appender write
// only a regular file of their own: a link, a folder, a FIFO or a device there is left as it is,
// along with whatever it leads to, and the call returns at once. A write that comes up short
// (a full disk) leaves no half line and no half store behind.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/log_append.h"
#include "platform/store_file.h"
#include "support/hang_guard.h"
#include "support/temp_folder.h"
#include "support/what_stands_at.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kRoomyLimit = 1'000'000;

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Something that is not Morvi's regular file, put at the name; `foreign` is a file of someone
// else's beside it.
struct OddKind {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& foreign)> place;
};

void PrintTo(const OddKind& kind, std::ostream* out) {
    *out << kind.name;
}

const OddKind kOddKinds[] = {
    {"LinkToAForeignFile",
     [](const fs::path& file, const fs::path& foreign) { fs::create_symlink(foreign, file); }},
    {"LinkToNowhere",
     [](const fs::path& file, const fs::path&) { fs::create_symlink("not-yet", file); }},
    {"LinkToADevice",
     [](const fs::path& file, const fs::path&) { fs::create_symlink("/dev/null", file); }},
    {"Fifo",
     [](const fs::path& file, const fs::path&) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
    {"Folder",
     [](const fs::path& file, const fs::path&) {
         fs::create_directory(file);
         write(file / "inside", "kept\n");
     }},
};

// One of the two ways Morvi writes its files.
struct Writer {
    const char* name;
    std::function<std::optional<WriteProblem>(const fs::path& file)> write;
};

void PrintTo(const Writer& writer, std::ostream* out) {
    *out << writer.name;
}

const Writer kWriters[] = {
    {"StoreFile", [](const fs::path& file) { return write_store_file(file, "{}\n"); }},
    {"LogAppend", [](const fs::path& file) { return append_to_log(file, "a,b\n", kRoomyLimit); }},
};

class OddNameTest : public ::testing::TestWithParam<std::tuple<OddKind, Writer>> {
  protected:
    fs::path file() const { return folder_.path() / "morvi-file"; }
    fs::path foreign() const { return folder_.path() / "foreign.txt"; }

    TempFolder folder_;
};

TEST_P(OddNameTest, IsLeftAsItIsAndTheRefusalToldOnce) {
    const auto& [kind, writer] = GetParam();
    write(foreign(), "someone else's\n");
    kind.place(file(), foreign());
    const std::string before = what_stands_at(file());
    const std::set<std::string> names = names_in(folder_.path());

    std::optional<WriteProblem> first;
    std::optional<WriteProblem> second;
    {
        const test::HangGuard guard(10);
        first = writer.write(file());
        second = writer.write(file());
    }
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->refused) << first->message;
    EXPECT_FALSE(first->repeated);
    EXPECT_NE(first->message.find("stands at its name"), std::string::npos) << first->message;
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(second->refused && second->repeated) << "a refusal is told once";

    EXPECT_EQ(what_stands_at(file()), before);
    EXPECT_EQ(read(foreign()), "someone else's\n");
    EXPECT_EQ(names_in(folder_.path()), names) << "nothing made beside it, no temporary file";
    if (fs::is_directory(fs::symlink_status(file()))) {
        EXPECT_EQ(names_in(file()), std::set<std::string>{"inside"});
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, OddNameTest,
                         ::testing::Combine(::testing::ValuesIn(kOddKinds),
                                            ::testing::ValuesIn(kWriters)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

TEST(LogAppendAtAFifoWithAReader, IsRefusedWithoutWriting) {
    TempFolder folder;
    const fs::path file = folder.path() / "log";
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    const int reader = open(file.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const std::optional<WriteProblem> problem = append_to_log(file, "a,b\n", kRoomyLimit);
    char byte = 0;
    const ssize_t got = ::read(reader, &byte, 1);
    close(reader);
    ASSERT_TRUE(problem.has_value());
    EXPECT_TRUE(problem->refused);
    EXPECT_LE(got, 0) << "a line went into the FIFO";
}

// While it lives, this process may make files no larger than `bytes`: a write beyond that comes
// up short, as on a full disk, and one that cannot write a byte fails (SIGXFSZ ignored meanwhile).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) : signal_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        const rlimit lower{bytes, saved_.rlim_max};
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lower), 0);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*signal_)(int);
};

TEST(LogAppendOnAFullDisk, AShortWriteIsCutBackSoEveryLineIsWhole) {
    TempFolder folder;
    const fs::path file = folder.path() / "log.csv";
    ASSERT_FALSE(append_to_log(file, "1,2\n", kRoomyLimit).has_value());
    {
        const FileSizeLimit full(7);
        for (const char* row : {"3,4,5,6\n", "7,8,9\n"}) {
            const std::optional<WriteProblem> problem = append_to_log(file, row, kRoomyLimit);
            ASSERT_TRUE(problem.has_value()) << row;
            EXPECT_FALSE(problem->refused);
            EXPECT_EQ(read(file), "1,2\n") << row;
        }
    }
    ASSERT_FALSE(append_to_log(file, "a,b\n", kRoomyLimit).has_value());
    EXPECT_EQ(read(file), "1,2\na,b\n");
}

TEST(LogAppendAtItsLimit, TakesNoMoreAndThatIsNoProblem) {
    TempFolder folder;
    const fs::path file = folder.path() / "log.csv";
    ASSERT_FALSE(append_to_log(file, "1,2\n", 4).has_value());
    EXPECT_FALSE(append_to_log(file, "3,4\n", 4).has_value());
    EXPECT_EQ(read(file), "1,2\n");
}

TEST(StoreFileOnAFullDisk, TheOldFileStaysWholeAndNoTemporaryIsLeft) {
    TempFolder folder;
    const fs::path file = folder.path() / "preferences.json";
    ASSERT_FALSE(write_store_file(file, "{\"old\": 1}\n").has_value());
    {
        const FileSizeLimit full(4);
        const std::optional<WriteProblem> problem = write_store_file(file, "{\"new\": 2}\n");
        ASSERT_TRUE(problem.has_value());
        EXPECT_FALSE(problem->refused) << problem->message;
    }
    EXPECT_EQ(read(file), "{\"old\": 1}\n");
    EXPECT_EQ(names_in(folder.path()), std::set<std::string>{"preferences.json"});
}

}  // namespace
}  // namespace morvi
