// The seam between the Win32 window and the WebView2 web view it hosts. The window owns the
// top-level HWND, its message loop (a single-threaded COM apartment), the Host and the
// window commands; the web view owns everything WebView2: the environment, the composition
// controller and its visual tree, the served origin, the page channel and the close of the
// browser process. Free of WebView2's types, so the window builds without the SDK's header.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "commands/command_kinds.h"
#include "core/outcome.h"
#include "shell/host_config.h"

namespace tarnwick {
class Host;
class LoginApiState;
}  // namespace tarnwick

namespace tarnwick::win {

// What the web view needs from the window it lives in. Every function is called on the UI
// thread.
struct WebViewWindow {
  // The top-level window: a WS_POPUP without a redirection bitmap (WS_EX_NOREDIRECTIONBITMAP),
  // whose client area the web view fills through DirectComposition.
  HWND hwnd = nullptr;
  // Carries out a window command and returns its answer for the page. Never called inside a
  // WebView2 callback: the web view posts it through Host::post_to_ui first, since the
  // system's move loop of window_start_dragging would re-enter the callback's stack.
  std::function<Outcome(WindowCommand)> run_window_command;
  // The web view could not be set up (no WebView2Loader.dll, no runtime, the environment or
  // the controller failed): `why` is the reason, which the caller prints as
  // setup_failure_message(why) before it ends the process. May be called inside
  // start_web_view or later from a WebView2 callback; the web view does nothing more after it.
  std::function<void(const std::string& why)> setup_failed;
  // The page's browser process kept failing: run the exit work (handle_close_request), then
  // end with setup_failure_message(why) as the fatal stop, as the Linux host does.
  std::function<void(const std::string& why)> fatal_stop;
};

class WebView {
 public:
  virtual ~WebView() = default;

  // The window's client area changed (or was first laid out): the page fills `client`.
  virtual void resize(const RECT& client) = 0;

  // Offers one message of the window's procedure to the web view, before the window's own
  // handling: the pointer and wheel messages (forwarded to the composition controller, which
  // gets no input of its own), WM_SETCURSOR (the page's cursor) and WM_SETFOCUS (focus moves
  // into the page). Returns true with `result` set when the message was handled.
  virtual bool handle_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) = 0;

  // Once, at exit, after the loop ended: closes the controller, so the browser process
  // writes the page's local storage and ends, and waits for it (bounded, a few seconds; a
  // warning on standard error when it still runs). Pumps the thread's messages meanwhile.
  virtual void close_and_wait() = 0;
};

// Starts creating the web view in `window` and returns at once; the environment, the
// controller and the first navigation follow in WebView2's callbacks on the UI thread.
// REQUIRES: UI thread, COM initialised there as a single-threaded apartment
// (CoInitializeEx(COINIT_APARTMENTTHREADED)) with a message loop running after the call;
// `host.post_to_ui` always queues, even when called on the UI thread (the task runs from
// the loop, never inside post_to_ui); `state`, `host` and the window outlive the web view.
// Returns nullptr only after `window.setup_failed` was called (so in a build without the
// WebView2 SDK, which has only the stand-in that says so).
std::unique_ptr<WebView> start_web_view(LoginApiState& state, Host& host, const HostConfig& config,
                                        WebViewWindow window);

}  // namespace tarnwick::win
