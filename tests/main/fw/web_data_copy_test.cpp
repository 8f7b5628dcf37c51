#include "fw/gtk/web_data_copy.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace morvi::fw {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class WebDataCopyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(stored() / "localstorage");
        std::ofstream(stored() / "localstorage/page.localstorage") << "language: en";
        std::ofstream(stored() / "preferences.json") << "{}";
        fs::create_directories(parent());
    }
    fs::path stored() const { return root_.path() / "stored"; }
    fs::path parent() const { return root_.path() / "run"; }

    TempFolder root_;
};

TEST_F(WebDataCopyTest, HoldsThePagesStorageWhileItLivesAndNothingAfterwards) {
    fs::path copied;
    {
        const WebDataCopy copy(stored(), parent());
        copied = copy.path();
        ASSERT_FALSE(copied.empty());
        EXPECT_EQ(copied.parent_path(), parent());
        EXPECT_EQ(fs::status(copied).permissions(), fs::perms::owner_all);
        EXPECT_EQ(read(copied / "localstorage/page.localstorage"), "language: en");
        EXPECT_FALSE(fs::exists(copied / "preferences.json")) << "only the pages' storage";

        std::ofstream(copied / "localstorage/page.localstorage") << "language: de";
        EXPECT_EQ(read(stored() / "localstorage/page.localstorage"), "language: en");
    }
    EXPECT_FALSE(fs::exists(copied));
    EXPECT_TRUE(fs::is_empty(parent()));
}

TEST_F(WebDataCopyTest, StartsEmptyWhereThePagesStorageIsNoRealFolder) {
    fs::remove_all(stored() / "localstorage");
    const fs::path elsewhere = root_.path() / "elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "page.localstorage") << "not Morvi's";
    fs::create_directory_symlink(elsewhere, stored() / "localstorage");

    const WebDataCopy copy(stored(), parent());
    ASSERT_FALSE(copy.path().empty());
    EXPECT_TRUE(fs::is_empty(copy.path()));
}

TEST_F(WebDataCopyTest, WithoutAFolderForItThereIsNone) {
    const WebDataCopy copy(stored(), root_.path() / "missing");
    EXPECT_TRUE(copy.path().empty());
}

}  // namespace
}  // namespace morvi::fw
