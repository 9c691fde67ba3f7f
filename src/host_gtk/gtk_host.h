// The GTK 3 + WebKitGTK window host: one frameless, transparent window with the page at
// the application origin, the page channel, the window commands and the close veto.
// This header is free of GTK types so the entry point stays platform-neutral.
#pragma once

#include <optional>
#include <string>

#include "shell/host_config.h"

namespace tarnwick {

class ExitGuard;
class LoginApiState;

// Connects to the display without reading any command-line option. Returns the failure
// description, or nothing.
std::optional<std::string> init_gtk();

// Registers the application (one per user session) and runs its event loop; as soon as it
// is ready the main window is created and shown. A second launcher asks the first to show
// its window and returns status 0 without a window and without contacting the service.
// Otherwise returns once the loop has finished and the window is gone: status 0 after a
// close or a termination signal, the fatal message after a stop for a failure (whose exit
// work has run by then). REQUIRES: init_gtk() succeeded; `state` and `guard` outlive the
// process.
Ending run_gtk_host(LoginApiState& state, ExitGuard& guard, const HostConfig& config,
                    SetupFailure on_setup_failure);

}  // namespace tarnwick
