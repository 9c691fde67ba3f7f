// The exit work: sign out unless remembered, tell the service to shut down, then end the
// application. Each step starts from the completion of the one before, on the I/O thread;
// the UI thread only starts it.
#include "shell/exit_work.h"

#include "login_api/rest_api.h"
#include "login_api/state.h"
#include "login_api/transport.h"
#include "shell/host.h"

namespace tarnwick {
namespace {

void quit_application(Host& host) {
  // A refused post means the event loop is gone: the main thread is already closing the
  // window and ends the process once the page's last writes are out. Ending it from here
  // would cut that clean-up short, so a late completion does nothing.
  host.post_to_ui([&host] { host.quit(0); });
}

void send_shutdown_then_quit(LoginApiState& state, Host& host) {
  send_ignoring_outcome(state, make_request(state, endpoints::kShutdown),
                        [&host] { quit_application(host); });
}

}  // namespace

bool handle_close_request(ExitGuard& guard, LoginApiState& state, Host& host) {
  if (!guard.try_start()) return false;  // a second close goes ahead at once
  run_exit_work(state, host);
  return true;
}

void run_exit_work(LoginApiState& state, Host& host) {
  bool remember = false;
  try {
    // A poisoned cell leaves `remember` false: the user is signed out.
    state.remember_session().with_lock([&](bool& value) { remember = value; });
  } catch (...) {
  }
  if (remember) {
    send_shutdown_then_quit(state, host);
    return;
  }
  send_ignoring_outcome(state, make_request(state, endpoints::kUserExit),
                        [&state, &host] { send_shutdown_then_quit(state, host); });
}

}  // namespace tarnwick
