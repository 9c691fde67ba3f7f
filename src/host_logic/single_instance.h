// One launcher per user session. The session bus decides first (the toolkit's application
// uniqueness); where no session bus runs, a lock file under the user's runtime folder
// stands in for it. The decision is a pure table; the lock is a plain flock().
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace tarnwick {

// What registering the application on the session bus found.
enum class BusRegistration {
  kPrimary,  // this process owns the application's name
  kRemote,   // another launcher owns it
  kNoBus,    // no session bus could be reached
};

// What the fallback lock gave; kNotTried when the bus decided.
enum class LockState { kNotTried, kTaken, kHeldElsewhere, kUnavailable };

enum class InstanceRole {
  kPrimary,    // open the window
  kHandOver,   // ask the running launcher to show its window, then end with status 0
  kStandDown,  // end with status 0 without a window: another launcher runs, unreachable
};

// Whether the fallback lock is needed after registering on the bus.
inline bool needs_instance_lock(BusRegistration bus) {
  return bus == BusRegistration::kNoBus;
}

// The role of this process. A lock that cannot be made at all (no runtime folder, no
// rights) leaves the process primary: a launcher that refuses to start is worse than two.
InstanceRole decide_instance_role(BusRegistration bus, LockState lock);

// The lock file's path in `runtime_dir`, named after the application identifier.
std::string instance_lock_path(std::string_view runtime_dir);

// An exclusive flock() on a file, held until this object is destroyed (or the process
// ends). The descriptor is close-on-exec so the web view's helper processes never inherit
// the lock and keep it after the launcher has gone.
class InstanceLock {
 public:
  InstanceLock() = default;
  explicit InstanceLock(int fd) : fd_(fd) {}  // takes over an open, locked descriptor
  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  int descriptor() const { return fd_; }

 private:
  int fd_ = -1;
};

struct LockHeldElsewhere {};

// Tries to take the lock at `path` without waiting; creates the file (mode 0600) when it is
// missing. Returns the lock; LockHeldElsewhere when another open file holds it; or the
// failure text ("cannot open <path>: <reason>", "cannot lock <path>: <reason>").
std::variant<InstanceLock, LockHeldElsewhere, std::string> take_instance_lock(
    const std::string& path);

// The state of a take_instance_lock() result, for decide_instance_role().
LockState lock_state_of(const std::variant<InstanceLock, LockHeldElsewhere, std::string>& taken);

}  // namespace tarnwick
