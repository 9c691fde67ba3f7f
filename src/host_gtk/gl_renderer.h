// The web view's drawing path for this machine (see host_logic/render_path.h).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "host_logic/render_path.h"

namespace tarnwick {

// Decides the drawing path and puts its variables into the environment (only those the
// player left unset). Unless the environment forces a path, a GL context is made on the
// display of `toplevel` just long enough to read its vendor and renderer. Call before the
// web context exists: WebKit reads the variables when it sets up its web process.
// REQUIRES: UI thread, before any web context or web view is made.
RenderPath prepare_render_path(GtkWidget* toplevel);

// Sets the hardware-acceleration policy of `settings` before the page loads.
void apply_acceleration_policy(WebKitSettings* settings, AccelerationPolicy policy);

}  // namespace tarnwick
