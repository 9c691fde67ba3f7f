// A value behind its own lock, with a poisoned marker: when a holder leaves the lock by
// an exception, the cell stays poisoned for good and every later locker is told so. It
// still holds its last value.
#pragma once

#include <mutex>
#include <utility>

namespace tarnwick {

template <class T>
class FlagCell {
 public:
  explicit FlagCell(T initial) : value_(std::move(initial)) {}

  FlagCell(const FlagCell&) = delete;
  FlagCell& operator=(const FlagCell&) = delete;

  // Runs `fn(T&)` under the lock and returns true, or returns false without running it
  // when the cell is poisoned. An exception from `fn` poisons the cell and propagates.
  // Hold the lock only for one read or write: never call anything slow from `fn`.
  template <class Fn>
  bool with_lock(Fn&& fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (poisoned_) return false;
    try {
      std::forward<Fn>(fn)(value_);
    } catch (...) {
      poisoned_ = true;
      throw;
    }
    return true;
  }

  bool poisoned() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return poisoned_;
  }

 private:
  mutable std::mutex mutex_;
  T value_;                // guarded by mutex_
  bool poisoned_ = false;  // guarded by mutex_; never cleared
};

}  // namespace tarnwick
