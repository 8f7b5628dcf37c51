#pragma once

#include <string>
#include <utility>

namespace morvi::fw {

// Outcome of a framework call: success, or the framework's own error text.
class [[nodiscard]] Status {
  public:
    static Status success() { return Status{false, {}}; }
    static Status failure(std::string message) { return Status{true, std::move(message)}; }

    bool ok() const { return !failed_; }
    const std::string& error() const { return error_; }

  private:
    Status(bool failed, std::string error) : failed_(failed), error_(std::move(error)) {}

    bool failed_;
    std::string error_;
};

// Marks a window, menu or event call whose failure the caller deliberately lets pass: the step is
// skipped and the rest goes on, as a desktop app does when, say, a window is already gone.
inline void ignore_failure(const Status&) {}

}  // namespace morvi::fw
