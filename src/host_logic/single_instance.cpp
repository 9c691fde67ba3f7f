// The role decision and the lock file's name; see single_instance.h. The platform's claim
// is in single_instance_posix.cpp (the lock) and single_instance_win.cpp (the mutex).
#include "host_logic/single_instance.h"

#include "app_config.h"

namespace tarnwick {

// Decides whether this process opens the window, hands over or stands down, and manages the file
// lock used when no bus answers. The path from instance_lock_path goes to take_instance_lock,
// whose result lock_state_of reduces to the state read here. A bus answer wins outright; without a
// bus, only a lock held elsewhere makes the process stand down. The InstanceLock must be kept
// alive for as long as the role is claimed.
InstanceRole decide_instance_role(BusRegistration bus, LockState lock) {
  switch (bus) {
    case BusRegistration::kPrimary:
      return InstanceRole::kPrimary;
    case BusRegistration::kRemote:
      return InstanceRole::kHandOver;
    case BusRegistration::kNoBus:
      break;
  }
  return lock == LockState::kHeldElsewhere ? InstanceRole::kStandDown : InstanceRole::kPrimary;
}

std::string instance_lock_path(std::string_view runtime_dir) {
  std::string path(runtime_dir);
  if (path.empty() || path.back() != '/') path += '/';
  return path + std::string(app_config::kIdentifier) + ".lock";
}

}  // namespace tarnwick
