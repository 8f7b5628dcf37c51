// What ONNX Runtime leaves on disk while the detector works: nothing. Its own telemetry would
// keep a device identifier and an event database in the user's cache folder from the first
// environment on.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "vision/composites.h"
#include "vision/onnx_detector.h"

namespace morvi {
namespace {

std::vector<std::string> everything_in(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        found.push_back(std::filesystem::relative(entry.path(), folder).string());
    }
    return found;
}

TEST(OnnxDetectorFiles, AFaceAndAHandAreFoundWithoutWritingAnythingUnderHome) {
    const std::optional<test::Picture> picture = test::make_composite(test::Composite::HandAtMouth);
    ASSERT_TRUE(picture) << "composite photos missing: run scripts/install-deps.sh";
    const TempFolder home;
    // The cache folder named by its variable, and HOME, where its default lies.
    const test::ScopedEnvironment home_variable("HOME", home.path().string());
    const test::ScopedEnvironment cache_variable("XDG_CACHE_HOME",
                                                 (home.path() / "cache").string());
    std::filesystem::create_directory(home.path() / "cache");

    {
        OnnxDetector detector;
        ASSERT_TRUE(detector.performFace(picture->frame()));
        ASSERT_TRUE(detector.performHands(picture->frame()));
        EXPECT_EQ(detector.faceResults().size(), 1u);
        EXPECT_FALSE(detector.handResults().empty());
    }
    EXPECT_EQ(everything_in(home.path()), std::vector<std::string>{"cache"});
}

}  // namespace
}  // namespace morvi
