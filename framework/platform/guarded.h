// A value of a module that several threads read and replace: every look and every change happens
// under its own mutex, so that no thread sees half a change.
#pragma once
#include <mutex>
#include <utility>

namespace platform {

template <typename T>
class Guarded {
 public:
  explicit Guarded(T value = T()) : value_(std::move(value)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // A copy of the value as it is now.
  T Get() {
    std::lock_guard<std::mutex> lock(mutex_);
    return value_;
  }
  // Puts `value` in its place in one step and returns the value it replaced.
  T Exchange(T value) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::swap(value_, value);
    return value;
  }

 private:
  std::mutex mutex_;
  T value_;
};

}  // namespace platform
