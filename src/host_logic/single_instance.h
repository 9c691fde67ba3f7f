// One launcher per user session. On Linux the session bus decides first (the toolkit's
// application uniqueness); where no session bus runs, a lock file under the user's runtime
// folder stands in for it (a plain flock(), single_instance_posix.cpp). On Windows a named
// mutex in the session's namespace takes the bus's place (single_instance_win.cpp). The
// decision is one pure table for both.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace tarnwick {

// What registering the application on the session bus found (on Windows: what making the
// session's named mutex found).
enum class BusRegistration {
  kPrimary,  // this process owns the application's name (made the mutex)
  kRemote,   // another launcher owns it (the mutex existed already)
  kNoBus,    // no session bus could be reached (the mutex could not be made)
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

#ifdef _WIN32

// The session's mutex: "Local\\" puts it in this logon session's namespace, so each user
// session has its own launcher.
inline constexpr std::string_view kInstanceMutexName = "Local\\com.tarnwick.Launcher";

// A handle to the named mutex, closed by the destructor (or the end of the process); the
// mutex is gone once its last handle is. Never inherited by child processes, so the web
// view's browser processes cannot keep it after the launcher has gone.
class InstanceMutex {
 public:
  InstanceMutex() = default;
  explicit InstanceMutex(void* handle) : handle_(handle) {}  // takes over an open handle
  InstanceMutex(InstanceMutex&& other) noexcept;
  InstanceMutex& operator=(InstanceMutex&& other) noexcept;
  InstanceMutex(const InstanceMutex&) = delete;
  InstanceMutex& operator=(const InstanceMutex&) = delete;
  ~InstanceMutex();

  bool held() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;  // HANDLE
};

struct InstanceClaim {
  BusRegistration registration = BusRegistration::kNoBus;
  // Open for kPrimary: keep it for the life of the process. Empty otherwise (a second
  // launcher lets go of the mutex at once, so it never outlives the first).
  InstanceMutex mutex;
  std::string failure;  // kNoBus: why the mutex could not be made (UTF-8)

  // This process's role: kPrimary, kHandOver, or kPrimary again when there is no mutex.
  InstanceRole role() const { return decide_instance_role(registration, LockState::kNotTried); }
};

// Makes the named mutex `name` (UTF-8) with CreateMutexW, owned by nobody: kPrimary when
// this call made it, kRemote when it existed (ERROR_ALREADY_EXISTS), kNoBus with the reason
// when it cannot be made (for instance another kind of object has the name). Any thread.
InstanceClaim claim_instance_mutex(std::string_view name = kInstanceMutexName);

#else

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

#endif

}  // namespace tarnwick
