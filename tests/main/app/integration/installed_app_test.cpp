// The application as `cmake --install` lays it out, moved to a folder of its own: its desktop
// entry and icons, the libraries and models it takes from beside itself, and the installed program
// under Xvfb with its own session bus, a temporary HOME and no camera. Usage:
//   morvi_installed_app_integration <cmake> <desktop-file-validate> <build folder> <source folder>
#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "app_process.h"
#include "x_windows.h"

namespace morvi::test {
namespace {

namespace fs = std::filesystem;

// Set by main from its arguments before RUN_ALL_TESTS, so every test sees them filled in. Main
// makes the two folders weakly canonical so that inside() can compare them with the absolute paths
// ldd prints.
std::string cmake_program;
std::string validator_program;
fs::path build_folder;
fs::path source_folder;

// code is 0 when the child ended normally with status zero, 1 for any other end (a nonzero status
// or a signal), and -1 when it could not be started at all.
struct Outcome {
    int code;
    std::string output;  // standard output and standard error together
};

// Runs the command to its end, looking the first word up on PATH. It collects both streams
// separately and joins them, so all of standard output comes before all of standard error, not
// interleaved by time.
Outcome run(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& part : command) {
        argv.push_back(const_cast<char*>(part.c_str()));
    }
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                      &err, &status, &error)) {
        // The message is copied out before the error is freed, because the returned text outlives
        // it.
        const std::string reason = error->message;
        g_error_free(error);
        return {-1, "could not start " + command.front() + ": " + reason};
    }
    // With no GError asked for, the check only tells success from failure, so every kind of
    // failure collapses to 1.
    Outcome outcome{g_spawn_check_wait_status(status, nullptr) ? 0 : 1,
                    std::string(out) + std::string(err)};
    g_free(out);
    g_free(err);
    return outcome;
}

// Purely lexical: symlinks are not followed. With folder /b, /b/lib/x.so gives "lib/x.so" and is
// inside, /c/x.so gives "../c/x.so" and is not, and /b itself gives "." and counts as inside. An
// empty result, from paths that cannot be related, counts as outside.
bool inside(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_normal().lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// The width and height a PNG file's header gives; nothing for anything but a PNG.
std::optional<std::pair<std::uint32_t, std::uint32_t>> png_size(const fs::path& file) {
    // The first 24 bytes hold the 8-byte signature, then the first chunk's length and type, then
    // the width at offset 16 and the height at 20. A file shorter than that fails the read.
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 24> header{};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) {
        return std::nullopt;
    }
    constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!std::equal(kSignature.begin(), kSignature.end(), header.begin())) {
        return std::nullopt;
    }
    // Reads four bytes as a big-endian number, as PNG stores them: 00 00 01 00 gives 256.
    const auto number = [&header](std::size_t at) {
        return static_cast<std::uint32_t>(header[at]) << 24 |
               static_cast<std::uint32_t>(header[at + 1]) << 16 |
               static_cast<std::uint32_t>(header[at + 2]) << 8 |
               static_cast<std::uint32_t>(header[at + 3]);
    };
    return std::make_pair(number(16), number(20));
}

// One installation for the whole suite: installed into a temporary prefix, then moved to another
// folder, so that nothing may lead back to where it was installed, to the build folder or to the
// checkout. The tests run from a working directory outside both.
class InstalledApp : public ::testing::Test {
  protected:
    // mkdtemp fills in the X's in place, which is why the pattern is a mutable string.
    // copy_symlinks keeps library links such as the .so.0 name as links instead of copying their
    // targets. The staged tree is then deleted, so any path still pointing into it breaks.
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "morvi-installed-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        const fs::path staged = root_ / "staged";
        const Outcome installed =
            run({cmake_program, "--install", build_folder.string(), "--prefix", staged.string()});
        ASSERT_EQ(installed.code, 0) << installed.output;
        prefix_ = root_ / "moved";
        fs::copy(staged, prefix_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        fs::remove_all(staged);
        fs::current_path(root_);
    }

    // The working directory is root_ itself, so it is left before root_ is removed.
    static void TearDownTestSuite() {
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(root_);
    }

    // root_ holds the moved installation and the test HOME; prefix_ is the moved installation.
    static fs::path root_;
    static fs::path prefix_;
};

fs::path InstalledApp::root_;
fs::path InstalledApp::prefix_;

TEST_F(InstalledApp, TheDesktopEntryValidatesAndStartsTheProgramWithItsIconAndWindowClass) {
    const fs::path entry = prefix_ / "share/applications/morvi.desktop";
    ASSERT_TRUE(fs::is_regular_file(entry));
    // Beyond an exit code of zero, the validator must print nothing at all.
    const Outcome validated = run({validator_program, entry.string()});
    EXPECT_EQ(validated.code, 0) << validated.output;
    EXPECT_EQ(validated.output, "") << "warnings or hints from the validator";

    // A plain key=value scan across all groups. A key that appears again overwrites the earlier
    // value, while localized keys such as Name[de] stay separate entries.
    std::ifstream file(entry);
    std::map<std::string, std::string> keys;
    for (std::string line; std::getline(file, line);) {
        if (const auto equals = line.find('='); equals != std::string::npos) {
            keys[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    EXPECT_EQ(keys["Exec"], "morvi");
    // Exec must be a bare name that resolves to the installed binary under bin.
    EXPECT_TRUE(fs::is_regular_file(prefix_ / "bin" / keys["Exec"]));
    EXPECT_EQ(keys["Icon"], "morvi");
    EXPECT_EQ(keys["StartupNotify"], "true");
    EXPECT_EQ(keys["StartupWMClass"], "Morvi");
}

TEST_F(InstalledApp, TheIconIsInEveryStandardSizeAndAsAVector) {
    // The header must match the folder: 48x48 must hold a 48 by 48 image.
    for (const std::uint32_t size : {16U, 22U, 24U, 32U, 48U, 64U, 128U, 256U}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const auto found = png_size(prefix_ / "share/icons/hicolor" / folder / "apps/morvi.png");
        ASSERT_TRUE(found.has_value()) << "no PNG icon in " << folder;
        EXPECT_EQ(*found, std::make_pair(size, size)) << folder;
    }
    EXPECT_TRUE(fs::is_regular_file(prefix_ / "share/icons/hicolor/scalable/apps/morvi.svg"));
}

TEST_F(InstalledApp, TheProgramsLibrariesAndModelsComeFromBesideIt) {
    const fs::path libraries = prefix_ / "lib/morvi";
    for (const fs::path& binary : {prefix_ / "bin/morvi", libraries / "libmorvi_engine.so.0"}) {
        const Outcome linked = run({"ldd", binary.string()});
        ASSERT_EQ(linked.code, 0) << binary << '\n' << linked.output;
        EXPECT_EQ(linked.output.find("not found"), std::string::npos) << linked.output;
        // ldd lines look like "name => /path/name (0x...)". The path runs from after the arrow up
        // to " (". Lines without an arrow, such as the loader's, carry no resolved path and are
        // skipped.
        std::istringstream lines(linked.output);
        for (std::string line; std::getline(lines, line);) {
            const auto arrow = line.find("=> ");
            if (arrow == std::string::npos) {
                continue;
            }
            const fs::path resolved = line.substr(arrow + 3, line.find(" (") - arrow - 3);
            EXPECT_FALSE(inside(resolved, build_folder)) << line;
            EXPECT_FALSE(inside(resolved, source_folder)) << line;
            if (line.find("libmorvi_engine") != std::string::npos ||
                line.find("libonnxruntime") != std::string::npos) {
                EXPECT_TRUE(inside(resolved, libraries)) << line;
            }
        }
    }
    // The models are only checked to exist as regular files; their contents are not read.
    for (const char* model : {"face_detection_short_range", "face_landmark", "palm_detection_lite",
                              "hand_landmark_lite"}) {
        const fs::path file = prefix_ / "share/morvi/models" / (std::string(model) + ".onnx");
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    }
}

TEST_F(InstalledApp, TheProgramShowsItsWindowAndASecondStartReopensIt) {
    const fs::path home = root_ / "home";
    fs::create_directories(home);
    // LANGUAGE asks for German, and the other locale variables are mapped to nullopt instead of a
    // value.
    const std::map<std::string, std::optional<std::string>> environment{
        {"HOME", home.string()},       {"LANGUAGE", "de"},     {"LC_ALL", std::nullopt},
        {"LC_MESSAGES", std::nullopt}, {"LANG", std::nullopt},
    };
    const std::string program = (prefix_ / "bin/morvi").string();
    AppProcess first(program, environment);
    XWindows windows;
    ASSERT_TRUE(windows.await_shown("Morvi")) << "the installed program showed no main window";
    // The pair is the instance and class names; the class must match StartupWMClass in the desktop
    // entry.
    EXPECT_EQ(windows.window_class("Morvi"),
              std::make_pair(std::string("morvi"), std::string("Morvi")));

    // Closed, the main window hides and the program lives on; a start from the launcher is then
    // the way back to it.
    ASSERT_TRUE(windows.close("Morvi"));
    ASSERT_TRUE(windows.await_hidden("Morvi")) << "closing did not hide the main window";
    // The second start gets the same environment and must end by itself with status 0 before the
    // window is checked again.
    AppProcess second(program, environment);
    EXPECT_EQ(second.wait(), 0) << "the second start did not hand over and end";
    EXPECT_TRUE(windows.await_shown("Morvi")) << "the second start did not reopen the window";

    // The first process does not end when its window closes, so it is ended with SIGTERM and must
    // still exit 0.
    first.signal(SIGTERM);
    EXPECT_EQ(first.wait(), 0);
}

}  // namespace
}  // namespace morvi::test

// InitGoogleTest first removes the gtest flags from argv, so only the program name and the four
// paths may remain. Any other count prints the usage and returns 2.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: %s <cmake> <desktop-file-validate> <build folder> <source folder>\n",
                     argv[0]);
        return 2;
    }
    morvi::test::cmake_program = argv[1];
    morvi::test::validator_program = argv[2];
    morvi::test::build_folder = std::filesystem::weakly_canonical(argv[3]);
    morvi::test::source_folder = std::filesystem::weakly_canonical(argv[4]);
    return RUN_ALL_TESTS();
}
