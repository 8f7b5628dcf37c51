// The folder the application hands the shipped library at start: the engine reads and saves its
// preferences there, and only reads them when the folder may not be written, until it is handed
// over again as one that takes files. Each case runs in a
// process of its own, since the folder is the process's for its whole life.

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "morvi_native.h"
#include "support/temp_folder.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;

constexpr char kFaceMode[] = "{\n  \"morvi.native.detection-mode.v1\": 1\n}\n";

std::string read(const fs::path& file) {
    std::ifstream in{file, std::ios::binary};
    return {std::istreambuf_iterator<char>{in}, {}};
}

std::string detection_settings() {
    char* text = morvi_native_detection_settings();
    std::string settings = text != nullptr ? text : "";
    morvi_native_free_string(text);
    return settings;
}

enum class Given { TheFolder, Nothing, ARelativePath };

struct FolderCase {
    const char* name;
    Given folder;
    bool writable;
    const char* modeRead;  // the detection mode the engine reads
    bool savedInFolder;    // a change reaches the folder's file
    bool savedInHome;      // a change reaches the rule's folder in HOME instead
    // Handed over again as writable after the change: the folder takes files now.
    bool takesFilesLater = false;
};

void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << c.name;
}

class EngineFolder : public ::testing::TestWithParam<FolderCase> {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // Runs in the child: hands over the folder, reads the detection mode, changes a setting
    // (the quality is written even when it stays the same) and reports anything unexpected on
    // stderr, exiting 0 when all was as the case says.
    void run(const FolderCase& c) {
        const fs::path home = root_.path() / "home";
        const fs::path folder = root_.path() / "settled";
        const fs::path homeFile = home / ".local/share/morvi/preferences.json";
        fs::create_directories(folder);
        fs::create_directories(homeFile.parent_path());
        std::ofstream(folder / "preferences.json", std::ios::binary) << kFaceMode;
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_DATA_HOME");

        const std::string given = c.folder == Given::TheFolder ? folder.string() : "settled";
        morvi_native_folder(c.folder == Given::Nothing ? nullptr : given.c_str(),
                            c.writable ? 1 : 0);
        const std::string before = detection_settings();
        morvi_native_quality(1, 1);
        morvi_native_flush();

        int faults = 0;
        if (c.takesFilesLater) {
            if (read(folder / "preferences.json") != kFaceMode) {
                std::cerr << "saved before the folder took files\n";
                ++faults;
            }
            morvi_native_folder(given.c_str(), 1);
        }
        if (before.find(c.modeRead) == std::string::npos) {
            std::cerr << "read " << before << '\n';
            ++faults;
        }
        const bool inFolder = read(folder / "preferences.json") != kFaceMode;
        const bool inHome = fs::exists(homeFile);
        if (inFolder != c.savedInFolder || inHome != c.savedInHome) {
            std::cerr << "saved in the folder " << inFolder << ", in HOME " << inHome << '\n';
            ++faults;
        }
        std::exit(faults);
    }

    TempFolder root_;
};

TEST_P(EngineFolder, ReadsAndSavesWhereTheApplicationSays) {
    EXPECT_EXIT(run(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineFolder,
    ::testing::Values(FolderCase{"Writable", Given::TheFolder, true, "\"face\"", true, false},
                      FolderCase{"ReadOnly", Given::TheFolder, false, "\"face\"", false, false},
                      FolderCase{"ReadOnlyUntilItTakesFiles", Given::TheFolder, false, "\"face\"",
                                 true, false, true},
                      FolderCase{"None", Given::Nothing, true, "\"mouth\"", false, false},
                      FolderCase{"ARelativePathIsIgnored", Given::ARelativePath, true, "\"mouth\"",
                                 false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvi
