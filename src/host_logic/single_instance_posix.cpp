// The lock file that stands in for the session bus on Linux; see single_instance.h.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host_logic/single_instance.h"

namespace tarnwick {

// Takes an exclusive flock() without waiting and ties it to a move-only object that owns the
// descriptor. Closing that descriptor gives the lock up, so a move leaves -1 behind and the
// destructor of the emptied object closes nothing.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    // The lock held so far is given up before the other one is taken over.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::variant<InstanceLock, LockHeldElsewhere, std::string> take_instance_lock(
    const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return "cannot open " + path + ": " + std::strerror(errno);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Kept before close(), which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return LockHeldElsewhere{};
    return "cannot lock " + path + ": " + std::strerror(error);
  }
  return InstanceLock(fd);
}

LockState lock_state_of(const std::variant<InstanceLock, LockHeldElsewhere, std::string>& taken) {
  if (std::holds_alternative<InstanceLock>(taken)) return LockState::kTaken;
  if (std::holds_alternative<LockHeldElsewhere>(taken)) return LockState::kHeldElsewhere;
  // Only the failure text is left; with kNoBus, decide_instance_role() still answers kPrimary for
  // it.
  return LockState::kUnavailable;
}

}  // namespace tarnwick
