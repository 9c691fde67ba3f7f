// The web view's drawing path for this machine (see host_logic/render_path.h).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace tarnwick {

// Sets the hardware-acceleration policy of `settings` before the page loads: unless the
// environment forces a path, a GL context is made on the display of `toplevel` just long
// enough to read its renderer. REQUIRES: UI thread.
void apply_acceleration_policy(WebKitSettings* settings, GtkWidget* toplevel);

}  // namespace tarnwick
