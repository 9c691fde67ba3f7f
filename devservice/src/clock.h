// The dev service's one notion of time. A launch is a pure function of how much clock time
// has passed since it began, so a faster clock (or a hand-driven one in tests) replays the
// same launch in less wall time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace tarnwick::devservice {

// Milliseconds of service time since an arbitrary origin; never goes backwards.
// Safe to call from any thread.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t now_ms() const = 0;
};

// Steady time multiplied by `scale` (1 = real time, 50 = fifty times faster).
class ScaledClock final : public Clock {
 public:
  explicit ScaledClock(double scale) : scale_(scale), origin_(std::chrono::steady_clock::now()) {}
  std::int64_t now_ms() const override {
    const std::chrono::duration<double, std::milli> real =
        std::chrono::steady_clock::now() - origin_;
    return static_cast<std::int64_t>(real.count() * scale_);
  }

 private:
  double scale_;
  std::chrono::steady_clock::time_point origin_;
};

// Moves only when told to: lets tests stop a launch at an exact moment.
class ManualClock final : public Clock {
 public:
  std::int64_t now_ms() const override { return now_.load(); }
  void advance_ms(std::int64_t ms) { now_.fetch_add(ms); }

 private:
  std::atomic<std::int64_t> now_{0};
};

}  // namespace tarnwick::devservice
