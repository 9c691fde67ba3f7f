// The session's named mutex on Windows; see single_instance.h.
#include <windows.h>

#include "core/wide_text.h"
#include "host_logic/single_instance.h"

namespace tarnwick {

// Claims a named mutex by whether CreateMutexW made it or found it, and keeps a new one's handle
// in a move-only owner, where null means nothing to close.
InstanceMutex::InstanceMutex(InstanceMutex&& other) noexcept : handle_(other.handle_) {
  other.handle_ = nullptr;
}

InstanceMutex& InstanceMutex::operator=(InstanceMutex&& other) noexcept {
  // Without this check a self-move would close the handle and leave the object empty.
  if (this != &other) {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

InstanceMutex::~InstanceMutex() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

InstanceClaim claim_instance_mutex(std::string_view name) {
  InstanceClaim claim;
  // No security attributes: the session's default rights, and a handle no child inherits.
  HANDLE handle = CreateMutexW(nullptr, FALSE, to_wide(name).c_str());
  // Needed on success too: an existing mutex also gives a valid handle, and only
  // ERROR_ALREADY_EXISTS tells the two apart.
  const DWORD error = GetLastError();
  if (handle == nullptr) {
    claim.registration = BusRegistration::kNoBus;
    claim.failure = "cannot make the mutex " + std::string(name) + ": " + system_error_text(error);
  } else if (error == ERROR_ALREADY_EXISTS) {
    CloseHandle(handle);
    claim.registration = BusRegistration::kRemote;
  } else {
    claim.registration = BusRegistration::kPrimary;
    // The move empties the temporary, so its destructor does not close the handle.
    claim.mutex = InstanceMutex(handle);
  }
  return claim;
}

}  // namespace tarnwick
