#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "files/environment.h"
#include "support/temp_folder.h"

namespace morvi::test {

// An environment made of the given variables only.
inline Environment environment_of(std::map<std::string, std::string> variables) {
    return
        [variables = std::move(variables)](const std::string& name) -> std::optional<std::string> {
            const auto found = variables.find(name);
            if (found == variables.end()) {
                return std::nullopt;
            }
            return found->second;
        };
}

// A home folder of the running test's own, not yet made when the test starts and removed when it
// ends. It lies in a fresh temporary folder, so that no other test, nor another copy of the suite
// running at the same time, can share it.
class TestHome {
  public:
    TestHome() : path_(folder_.path() / "home") {}

    const std::filesystem::path& path() const { return path_; }
    std::string string() const { return path_.string(); }

  private:
    TempFolder folder_;
    std::filesystem::path path_;
};

}  // namespace morvi::test
