#include "host_gtk/gl_renderer.h"

#include <epoxy/gl.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "host_logic/render_path.h"

namespace tarnwick {

namespace {

// GL_RENDERER of a context on the display of `toplevel`, the way GTK would make one (GLX or
// EGL on X11, EGL on Wayland); nullopt when the display offers no GL. The context is made
// on a hidden window of its own: once a window has had a GL context, GDK paints that
// window through GL, and the launcher's window must keep painting as before.
std::optional<std::string> gl_renderer(GtkWidget* toplevel) {
  GdkWindowAttr attributes{};
  attributes.window_type = GDK_WINDOW_TOPLEVEL;
  attributes.wclass = GDK_INPUT_OUTPUT;
  attributes.width = 1;
  attributes.height = 1;
  attributes.visual = gtk_widget_get_visual(toplevel);
  GdkWindow* probe = gdk_window_new(gdk_screen_get_root_window(gtk_widget_get_screen(toplevel)),
                                    &attributes, GDK_WA_VISUAL);
  if (probe == nullptr) return std::nullopt;
  GError* error = nullptr;
  GdkGLContext* context = gdk_window_create_gl_context(probe, &error);
  std::optional<std::string> renderer;
  if (context != nullptr && gdk_gl_context_realize(context, &error)) {
    gdk_gl_context_make_current(context);
    if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) {
      renderer = name;
    }
    gdk_gl_context_clear_current();
  }
  g_clear_error(&error);
  if (context != nullptr) g_object_unref(context);
  gdk_window_destroy(probe);
  return renderer;
}

WebKitHardwareAccelerationPolicy webkit_policy(AccelerationPolicy policy) {
  return policy == AccelerationPolicy::kNever ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                              : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
}

}  // namespace

void apply_acceleration_policy(WebKitSettings* settings, GtkWidget* toplevel) {
  const char* forced = std::getenv(kRenderingVariable);
  // A forced path skips the probe, so a driver that misbehaves on it can be kept out.
  std::optional<std::string> renderer;
  if (!rendering_is_forced(forced)) renderer = gl_renderer(toplevel);
  const AccelerationPolicy policy = choose_acceleration_policy(
      renderer ? std::optional<std::string_view>(*renderer) : std::nullopt, forced);
  if (policy == AccelerationPolicy::kWebKitDefault) return;
  webkit_settings_set_hardware_acceleration_policy(settings, webkit_policy(policy));
}

}  // namespace tarnwick
