#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace morvi::test {

// One environment variable changed for as long as the object lives; what was there before (a
// value or nothing) comes back at the end. Tests only: the environment is not thread-safe.
class ScopedEnvironment {
  public:
    explicit ScopedEnvironment(std::string name) : name_(std::move(name)) {
        if (const char* value = std::getenv(name_.c_str()))
            saved_ = value;
    }
    ScopedEnvironment(std::string name, const std::optional<std::string>& value)
        : ScopedEnvironment(std::move(name)) {
        set(value);
    }
    ~ScopedEnvironment() { set(saved_); }

    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // Sets the variable, or removes it for nullopt.
    void set(const std::optional<std::string>& value) {
        if (value)
            setenv(name_.c_str(), value->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

  private:
    std::string name_;
    std::optional<std::string> saved_;
};

}  // namespace morvi::test
