// What happens when the window is asked to close: the first request is vetoed and
// starts the exit work; any later one goes ahead at once.
#pragma once

#include <atomic>

namespace tarnwick {

class Host;
class LoginApiState;

// Process-wide guard: only the first close request starts the exit work.
class ExitGuard {
 public:
  // True for the first caller only (atomic test-and-set, never cleared).
  bool try_start() { return !exit_started_.exchange(true); }

 private:
  std::atomic<bool> exit_started_{false};
};

// UI thread. Every way out enters here: the window's close request, a termination signal
// and the stop after a failure. Returns true when this request started the exit work, which
// ends the application through `host` (a close request is then vetoed); false when the exit
// work had already started, and the caller ends the application at once.
bool handle_close_request(ExitGuard& guard, LoginApiState& state, Host& host);

// Sends POST /auth/user-exit (unless the session is remembered; a poisoned flag counts as
// not remembered), then POST /runtime/shutdown, each awaited and its outcome ignored, then
// posts host.quit(0) to the UI thread. Returns at once; the requests run on the I/O thread.
// When the event loop is already gone (post_to_ui fails) the completion does nothing: the
// main thread, which ended the loop, ends the process after its clean-up.
// REQUIRES: `state` and `host` outlive the exit work.
void run_exit_work(LoginApiState& state, Host& host);

}  // namespace tarnwick
