/*
 * Gives each test its own temporary folder, made in SetUp and removed with everything under it in
 * TearDown, plus a file path one folder below it that the tests hand to the store. The static read
 * and write helpers work on raw bytes, and write creates missing parent folders. names_in and
 * set_aside_files list a folder's entries, so tests can check what the store left beside its file.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace morvi {

// A fresh folder per test, with the preferences file where the application puts it inside.
class PreferencesFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "morvi-prefs-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, so afterwards pattern holds the created folder's
        // path; the assert stops the test if no folder was made.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "Morvi" / "preferences.json";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void write(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::vector<std::string> names_in(const std::filesystem::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    std::vector<std::filesystem::path> set_aside_files() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
            // Counts only names with the corrupt- prefix, so temporary save files and the store
            // itself are not included.
            if (entry.path().filename().string().starts_with("preferences.json.corrupt-")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    std::filesystem::path dir;
    std::filesystem::path file;
};

}  // namespace morvi
