// The Win32 window host: one frameless 900 x 600 window without a redirection bitmap, in
// which the WebView2 web view (web_view.h) draws through DirectComposition; the Host
// interface for the rest of the program, the window commands, the close veto and the end of
// the Windows session. Free of WebView2's types.
#pragma once

#include <windows.h>

#include "shell/host_config.h"

namespace tarnwick {

class ExitGuard;
class LoginApiState;

namespace win {

// The main window's class. A second start finds the first launcher's window by it.
inline constexpr wchar_t kWindowClass[] = L"com.tarnwick.Launcher";

// The executable's icon group; its 32-pixel image is the window's icon.
inline constexpr int kIconGroup = 32512;

// Brings the window of the launcher already running in this session to the front (restored
// if minimised). Waits a moment for a launcher that is still opening its window. Returns
// false when no such window turned up.
bool hand_over_to_first_window();

}  // namespace win

// Claims the session's launcher mutex and, as the first launcher, runs the message loop
// with the main window shown and the web view starting in it. A second launcher brings the
// first one's window to the front and returns status 0 without a window and without
// contacting the service. Otherwise returns once the loop has ended and the web view has
// been closed: status 0 after a close or the end of the Windows session, the fatal message
// after a stop for a failure (whose exit work has run by then). `on_setup_failure` is
// called (and does not return) when the window or the web view cannot be made.
// REQUIRES: `state` and `guard` outlive the process. Called once, on the thread that owns
// the window from then on.
Ending run_win_host(LoginApiState& state, ExitGuard& guard, const HostConfig& config,
                    SetupFailure on_setup_failure);

}  // namespace tarnwick
