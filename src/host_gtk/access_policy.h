// What the web view may load: only the application origin, in the top frame and in every
// frame, and never a second window. A foreign document therefore never shares the page's
// process state or its page channel. (Which commands a page may call is decided in
// host_logic/command_route.h.)
#pragma once

#include <webkit2/webkit2.h>

namespace tarnwick {

// Connects the navigation lock to `view`. The development server counts as the
// application only when `dev_server_is_app`.
void lock_navigation(WebKitWebView* view, bool dev_server_is_app);

}  // namespace tarnwick
