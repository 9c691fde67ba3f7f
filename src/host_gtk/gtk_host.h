// The GTK 3 + WebKitGTK window host: one frameless, transparent window with the page at
// the application origin, the command bridge, the window commands and the close veto.
// This header is free of GTK types so the entry point stays platform-neutral.
#pragma once

#include <optional>
#include <string>

#include "host_logic/embedded_asset.h"

namespace tarnwick {

class ExitGuard;
class LoginApiState;

struct HostConfig {
  AssetTable assets;
  bool dev_server_is_app = false;  // load the page from the development server
};

// Called with the description when the window or its web view cannot be set up; must not
// return.
using SetupFailure = void (*)(const std::string& description);

// Connects to the display without reading any command-line option. Returns the failure
// description, or nothing.
std::optional<std::string> init_gtk();

// Runs the event loop; as soon as it is ready the main window is created and shown. Returns
// the status the application was ended with, once the loop has finished and the window is
// gone. REQUIRES: init_gtk() succeeded; `state` and `guard` outlive the process.
int run_gtk_host(LoginApiState& state, ExitGuard& guard, const HostConfig& config,
                 SetupFailure on_setup_failure);

}  // namespace tarnwick
