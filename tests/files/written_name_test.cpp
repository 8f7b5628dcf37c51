// Whatever stands at the name of a file Morvi writes, the call returns at once and nothing behind
// the name is touched: the log appender writes only a regular file of its own and leaves a link,
// a folder, a FIFO or a device there as it is; the store writer replaces anything but a folder
// with its new file and refuses a folder. A write that comes up short (a full disk) leaves no half
// line and no half store behind, and each file's problem is told once.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

#include <gtest/gtest.h>

#include "files/log_append.h"
#include "files/store_file.h"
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
// else's beside it. False when it cannot be made here.
struct OddKind {
    const char* name;
    std::function<bool(const fs::path& file, const fs::path& foreign)> place;
};

void PrintTo(const OddKind& kind, std::ostream* out) {
    *out << kind.name;
}

const OddKind kLinkToAForeignFile{"LinkToAForeignFile",
                                  [](const fs::path& file, const fs::path& foreign) {
                                      fs::create_symlink(foreign, file);
                                      return true;
                                  }};
const OddKind kLinkToNowhere{"LinkToNowhere", [](const fs::path& file, const fs::path&) {
                                 fs::create_symlink("not-yet", file);
                                 return true;
                             }};
const OddKind kLinkToADevice{"LinkToADevice", [](const fs::path& file, const fs::path&) {
                                 fs::create_symlink("/dev/null", file);
                                 return true;
                             }};
const OddKind kLinkToAFolder{"LinkToAFolder", [](const fs::path& file, const fs::path& foreign) {
                                 fs::create_directory_symlink(foreign.parent_path(), file);
                                 return true;
                             }};
const OddKind kFifo{
    "Fifo", [](const fs::path& file, const fs::path&) { return mkfifo(file.c_str(), 0600) == 0; }};
// The null device's numbers, where this process may make a device node (as root).
const OddKind kDevice{"Device", [](const fs::path& file, const fs::path&) {
                          return mknod(file.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
                      }};
const OddKind kFolder{"Folder", [](const fs::path& file, const fs::path&) {
                          fs::create_directory(file);
                          write(file / "inside", "kept\n");
                          return true;
                      }};

class OddNameTest : public ::testing::TestWithParam<OddKind> {
  protected:
    fs::path file() const { return folder_.path() / "morvi-file"; }
    fs::path foreign() const { return folder_.path() / "foreign.txt"; }

    // Puts the kind at the file's name beside a foreign file; false when it cannot be made here.
    bool place() {
        write(foreign(), "someone else's\n");
        return GetParam().place(file(), foreign());
    }

    TempFolder folder_;
};

// An appended file is written only where nothing or a regular file stands at its name.
using AppendedFileAtAnOddName = OddNameTest;

TEST_P(AppendedFileAtAnOddName, IsLeftAsItIsAndTheRefusalToldOnce) {
    if (!place()) {
        GTEST_SKIP() << "cannot be made here";
    }
    const std::string before = what_stands_at(file());
    const std::set<std::string> names = names_in(folder_.path());

    std::optional<WriteProblem> first;
    std::optional<WriteProblem> second;
    {
        const test::HangGuard guard(10);
        first = append_to_log(file(), "a,b\n", kRoomyLimit);
        second = append_to_log(file(), "a,b\n", kRoomyLimit);
    }
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->refused) << first->message;
    EXPECT_FALSE(first->repeated);
    EXPECT_NE(first->message.find("stands at its name"), std::string::npos) << first->message;
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(second->refused && second->repeated) << "a refusal is told once";

    EXPECT_EQ(what_stands_at(file()), before);
    EXPECT_EQ(read(foreign()), "someone else's\n");
    EXPECT_EQ(names_in(folder_.path()), names) << "nothing made beside it";
    if (fs::is_directory(fs::symlink_status(file()))) {
        EXPECT_EQ(names_in(file()), std::set<std::string>{"inside"});
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, AppendedFileAtAnOddName,
                         ::testing::Values(kLinkToAForeignFile, kLinkToNowhere, kLinkToADevice,
                                           kLinkToAFolder, kFifo, kDevice, kFolder),
                         [](const auto& info) { return std::string(info.param.name); });

// A store is written whole over anything but a folder at its name: the rename takes the name
// alone, so what a link leads to, a FIFO's reader and a device are never touched.
using StoreAtAnOddName = OddNameTest;

TEST_P(StoreAtAnOddName, ReplacesItWithTheStoreAndTouchesNothingBehindIt) {
    if (!place()) {
        GTEST_SKIP() << "cannot be made here";
    }
    const bool link = fs::is_symlink(fs::symlink_status(file()));
    const fs::path target = link ? fs::read_symlink(file()) : fs::path();
    // A reader at the FIFO, which any writer would reach.
    const int reader = GetParam().name == std::string("Fifo")
                           ? open(file().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                           : -1;

    StoreWrite written;
    {
        const test::HangGuard guard(10);
        written = write_store_file(file(), "{}\n");
    }
    EXPECT_FALSE(written.problem.has_value()) << written.problem->message;
    ASSERT_TRUE(written.replaced.has_value()) << "what was replaced is told";
    if (link) {
        EXPECT_NE(written.replaced->find(target.string()), std::string::npos) << *written.replaced;
    }
    EXPECT_EQ(what_stands_at(file()), "type " + std::to_string(S_IFREG));
    EXPECT_EQ(read(file()), "{}\n");
    struct stat info {};
    ASSERT_EQ(lstat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(read(foreign()), "someone else's\n");
    EXPECT_EQ(names_in(folder_.path()), (std::set<std::string>{"foreign.txt", "morvi-file"}))
        << "no temporary file left";
    EXPECT_TRUE(fs::exists("/dev/null"));
    if (reader >= 0) {
        char byte = 0;
        EXPECT_LE(::read(reader, &byte, 1), 0) << "something went into the FIFO";
        close(reader);
    }

    // The same kind once more: it is not told again in this run.
    fs::remove(file());
    ASSERT_TRUE(GetParam().place(file(), foreign()));
    written = write_store_file(file(), "{\"again\": 1}\n");
    EXPECT_FALSE(written.problem.has_value());
    EXPECT_FALSE(written.replaced.has_value());
    EXPECT_EQ(read(file()), "{\"again\": 1}\n");
    EXPECT_EQ(read(foreign()), "someone else's\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, StoreAtAnOddName,
                         ::testing::Values(kLinkToAForeignFile, kLinkToNowhere, kLinkToADevice,
                                           kLinkToAFolder, kFifo, kDevice),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoreAtAFolder, IsRefusedTheFolderKeptAndTheRefusalToldOnce) {
    TempFolder folder;
    const fs::path file = folder.path() / "preferences.json";
    fs::create_directory(file);
    write(file / "inside", "kept\n");

    StoreWrite first = write_store_file(file, "{}\n");
    StoreWrite second = write_store_file(file, "{}\n");
    ASSERT_TRUE(first.problem.has_value());
    EXPECT_TRUE(first.problem->refused);
    EXPECT_FALSE(first.problem->repeated);
    EXPECT_NE(first.problem->message.find("a folder stands at its name"), std::string::npos)
        << first.problem->message;
    ASSERT_TRUE(second.problem.has_value());
    EXPECT_TRUE(second.problem->repeated) << "a refusal is told once";
    EXPECT_EQ(names_in(folder.path()), std::set<std::string>{"preferences.json"})
        << "no temporary file left";
    EXPECT_EQ(names_in(file), std::set<std::string>{"inside"});
    EXPECT_EQ(read(file / "inside"), "kept\n");
}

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

TEST(LogAppendOnAFullDisk, AShortWriteIsCutBackSoEveryLineIsWholeAndIsToldOnce) {
    TempFolder folder;
    const fs::path file = folder.path() / "log.csv";
    ASSERT_FALSE(append_to_log(file, "1,2\n", kRoomyLimit).has_value());
    {
        const FileSizeLimit full(7);
        bool told = false;
        for (const char* row : {"3,4,5,6\n", "7,8,9\n"}) {
            const std::optional<WriteProblem> problem = append_to_log(file, row, kRoomyLimit);
            ASSERT_TRUE(problem.has_value()) << row;
            EXPECT_FALSE(problem->refused);
            EXPECT_EQ(problem->repeated, told) << "the file's problem is told once: " << row;
            told = true;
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

TEST(StoreFileOnAFullDisk, TheOldFileStaysWholeNoTemporaryIsLeftAndTheProblemIsToldOnce) {
    TempFolder folder;
    const fs::path file = folder.path() / "preferences.json";
    ASSERT_FALSE(write_store_file(file, "{\"old\": 1}\n").problem.has_value());
    {
        const FileSizeLimit full(4);
        bool told = false;
        for (const char* text : {"{\"new\": 2}\n", "{\"newer\": 3}\n"}) {
            const std::optional<WriteProblem> problem = write_store_file(file, text).problem;
            ASSERT_TRUE(problem.has_value()) << text;
            EXPECT_FALSE(problem->refused) << problem->message;
            EXPECT_EQ(problem->repeated, told) << "the file's problem is told once: " << text;
            told = true;
        }
    }
    EXPECT_EQ(read(file), "{\"old\": 1}\n");
    EXPECT_EQ(names_in(folder.path()), std::set<std::string>{"preferences.json"});
}

}  // namespace
}  // namespace morvi
