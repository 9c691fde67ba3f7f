// The launcher (tarnwick-launcher on Linux, TarnwickLauncher.exe on Windows): reads the two
// settings, builds the shared LoginApiState, hands it to the window host and runs the event
// loop. Takes no command-line options. A failure before the window is up is fatal: the
// message goes to standard error and the process ends abnormally (an abort on Linux, status
// 3 on Windows, where an abort would open the C runtime's report window); so is the stop
// for a page that keeps crashing, after its exit work. A second start ends with status 0
// once the first launcher has been asked to show its window.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <variant>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <csignal>

#include "host_win/win_host.h"
#else
#include "host_gtk/gtk_host.h"
#endif
#include "login_api/state.h"
#include "settings/settings.h"
#include "shell/exit_work.h"
#include "shell/startup.h"

namespace {

#ifdef _WIN32
// The status of an abnormal end on Windows, the one the C runtime's abort() gives.
constexpr int kFatalStatus = 3;

// No dialog ever: no report window of the C runtime for an abort (an uncaught exception
// ends here too) and no error box of the system for a crash; the process just ends with a
// status. Standard error in binary mode: the message's lines end as on Linux.
void end_without_dialogs() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  std::signal(SIGABRT, [](int) {
    std::fflush(nullptr);
    std::_Exit(kFatalStatus);
  });
  _setmode(_fileno(stderr), _O_BINARY);
}
#endif

[[noreturn]] void fatal(const std::string& message) {
  std::cerr << message << std::endl;
#ifdef _WIN32
  std::fflush(nullptr);
  std::_Exit(kFatalStatus);
#else
  std::abort();
#endif
}

#ifndef TARNWICK_DEV_SERVER
#define TARNWICK_DEV_SERVER 0
#endif

}  // namespace

int main() {
  using namespace tarnwick;
#ifdef _WIN32
  end_without_dialogs();
#endif
  const Settings settings = read_settings(process_env);
  auto built = make_login_api_state(settings.base_url, settings.timeout_ms);
  if (!built) fatal(state_failure_message(built.error()));
  // Shared with every command and the exit work until the process ends.
  LoginApiState& state = *built->release();
  static ExitGuard exit_started;

  const HostConfig config{
      .assets = embedded_ui_assets(),
      .dev_server_is_app = TARNWICK_DEV_SERVER != 0,
  };
  const SetupFailure on_setup_failure = [](const std::string& why) {
    fatal(setup_failure_message(why));
  };
#ifdef _WIN32
  const Ending ending = run_win_host(state, exit_started, config, on_setup_failure);
#else
  if (auto error = init_gtk()) fatal(toolkit_failure_message(*error));
  const Ending ending = run_gtk_host(state, exit_started, config, on_setup_failure);
#endif
  // The window and the web view are closed by now. Requests still in flight are abandoned:
  // the process ends here, on the main thread, without waiting for the I/O thread or running
  // destructors that would race with it.
  if (ending.fatal_message) fatal(*ending.fatal_message);
  std::fflush(nullptr);
  std::_Exit(ending.status);
}
