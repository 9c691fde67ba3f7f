// The opener facility: addresses open in the desktop's handler for their scheme (GIO), or
// in a browser from the fixed list, started directly without a shell.
#pragma once

#include <webkit2/webkit2.h>

#include "core/outcome.h"
#include "host_logic/opener_request.h"

namespace tarnwick {

// Opens `request` (already checked against the scope). `reply` gets null, or the
// system's description of the failure. UI thread; `reply` runs on the UI thread.
void open_url(const OpenUrlRequest& request, Reply reply);

// Adds the script that routes link clicks asking for a new window to the opener.
void install_link_click_script(WebKitUserContentManager* manager);

}  // namespace tarnwick
