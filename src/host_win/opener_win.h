// The opener on Windows: an address opens with the handler Windows has for its scheme
// (the default browser for http and https), or in a browser from the fixed list, both
// through the shell (ShellExecuteExW), which finds a browser by its registered name.
#pragma once

#include "core/outcome.h"
#include "host_logic/opener_request.h"

namespace tarnwick::win {

// Opens `request` (already checked against the scope). `reply` gets null, or the system's
// description of the failure, before this returns. UI thread, outside any WebView2 handler
// (the shell may run a message loop of its own).
void open_url_with_shell(const OpenUrlRequest& request, Reply reply);

}  // namespace tarnwick::win
