// A page whose web process died would leave a frameless window with nothing to close it
// by: both hosts load it again, three times in all; after that the launcher runs its exit
// work and ends with the reason below.
#pragma once

#include <string_view>

namespace tarnwick {

inline constexpr std::string_view kPageKeepsCrashing = "the page's web process keeps crashing";

class CrashReloads {
 public:
  // One more crash: true when the page is to be loaded again, false when it is time to stop.
  bool reload_again() {
    if (reloads_ >= kReloadsBeforeGivingUp) return false;
    ++reloads_;
    return true;
  }

 private:
  static constexpr int kReloadsBeforeGivingUp = 3;
  int reloads_ = 0;
};

}  // namespace tarnwick
