#pragma once

#include <mutex>
#include <utility>

namespace morvi {

// A value behind its own mutex, held only to copy or replace it.
template <class T>
class Guarded {
  public:
    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) {}

    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    // Runs the change on the value under the mutex; for a few assignments, never for a wait.
    template <class F>
    decltype(auto) with(F&& change) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(change)(value_);
    }

  private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace morvi
