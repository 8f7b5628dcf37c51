#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace morvi::test {

// The test's side of the simulated webcam of the application's test build: the control file
// that names the scene it films, and the log of when the first picture of each scene reached the
// engine.
class FilmedScene {
  public:
    explicit FilmedScene(std::filesystem::path control);

    const std::filesystem::path& control() const { return control_; }
    // Films the scene from the next picture on ("empty", "face", "hand-at-mouth").
    void film(const std::string& scene);
    // When the first picture of the scene last filmed reached the engine, on the steady clock
    // (CLOCK_MONOTONIC, shared by every process); nothing when it does not within a long while.
    std::optional<std::chrono::steady_clock::time_point> await_delivery();

  private:
    std::filesystem::path control_;
    std::string filming_;
    std::size_t deliveriesBefore_ = 0;
};

}  // namespace morvi::test
