// The opener facility: addresses open in the desktop's handler for their scheme (GIO), or
// in a browser from the fixed list, started directly without a shell.
#pragma once

#include <webkit2/webkit2.h>

#include <vector>

#include "core/outcome.h"
#include "host_logic/opener_request.h"
#include "host_logic/render_path.h"

namespace tarnwick {

// Opens `request` (already checked against the scope). The program started gets the
// environment the player started the launcher with: without `launchers_variables`, which
// the launcher added to its own environment for the web engine. `reply` gets null, or the
// system's description of the failure. UI thread; `reply` runs on the UI thread.
void open_url(const OpenUrlRequest& request, const std::vector<EnvAssignment>& launchers_variables,
              Reply reply);

// Adds the script that routes link clicks asking for a new window to the opener.
void install_link_click_script(WebKitUserContentManager* manager);

}  // namespace tarnwick
