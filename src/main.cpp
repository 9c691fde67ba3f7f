// tarnwick-launcher: reads the two settings, builds the shared LoginApiState, hands it to
// the window host and runs the event loop. Takes no command-line options. A failure before
// the window is up is fatal: the message goes to standard error and the process aborts; so
// is the stop for a page that keeps crashing, after its exit work. A second start ends with
// status 0 once the first launcher has been asked to show its window.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <variant>

#include "host_gtk/gtk_host.h"
#include "login_api/state.h"
#include "settings/settings.h"
#include "shell/exit_work.h"
#include "shell/startup.h"

namespace {

[[noreturn]] void fatal(const std::string& message) {
  std::cerr << message << std::endl;
  std::abort();
}

#ifndef TARNWICK_DEV_SERVER
#define TARNWICK_DEV_SERVER 0
#endif

}  // namespace

int main() {
  using namespace tarnwick;
  const Settings settings = read_settings(process_env);
  auto built = make_login_api_state(settings.base_url, settings.timeout_ms);
  if (!built) fatal(state_failure_message(built.error()));
  // Shared with every command and the exit work until the process ends.
  LoginApiState& state = *built->release();
  static ExitGuard exit_started;

  if (auto error = init_gtk()) fatal(toolkit_failure_message(*error));
  const HostConfig config{
      .assets = embedded_ui_assets(),
      .dev_server_is_app = TARNWICK_DEV_SERVER != 0,
  };
  const Ending ending = run_gtk_host(state, exit_started, config, [](const std::string& why) {
    fatal(setup_failure_message(why));
  });
  // The window and the web view are closed by now. Requests still in flight are abandoned:
  // the process ends here, on the main thread, without waiting for the I/O thread or running
  // destructors that would race with it.
  if (ending.fatal_message) fatal(*ending.fatal_message);
  std::fflush(nullptr);
  std::_Exit(ending.status);
}
