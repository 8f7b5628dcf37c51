#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "vision/onnx_detector.h"

namespace morvi {
namespace {

// An installed program takes the models beside it, wherever its prefix lies; without them beside
// it (a program in the build folder), or without knowing where it is, the build's models.
TEST(OnnxDetectorModelDirectory, IsTheInstalledOneBesideTheProgramElseTheBuilds) {
    TempFolder prefix;
    const std::filesystem::path program = prefix.path() / "bin/morvi";
    const std::filesystem::path built = OnnxDetector::modelDirectoryFor({});
    EXPECT_TRUE(std::filesystem::is_directory(built)) << built;
    EXPECT_EQ(OnnxDetector::modelDirectoryFor(program), built);

    const std::filesystem::path installed =
        (prefix.path() / "bin" / MORVI_TEST_INSTALLED_MODEL_DIR_FROM_PROGRAM).lexically_normal();
    std::filesystem::create_directories(installed);
    EXPECT_EQ(OnnxDetector::modelDirectoryFor(program), installed);
    EXPECT_EQ(OnnxDetector::defaultModelDirectory(), built) << "the tests run from the build";
}

}  // namespace
}  // namespace morvi
