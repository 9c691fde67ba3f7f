#include "host_gtk/gl_renderer.h"

#include <epoxy/gl.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace tarnwick {

namespace {

// Present while NVIDIA's proprietary kernel module is loaded.
constexpr const char* kNvidiaProcFolder = "/proc/driver/nvidia";

std::string gl_string(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  return text != nullptr ? text : "";
}

// GL_VENDOR and GL_RENDERER of a context on the display of `toplevel`, the way GTK would
// make one (GLX or EGL on X11, EGL on Wayland); nullopt when the display offers no GL. The
// context is made on a hidden window of its own: once a window has had a GL context, GDK
// paints that window through GL, and the launcher's window must keep painting as before.
std::optional<GlDriver> probe_gl(GtkWidget* toplevel) {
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
  std::optional<GlDriver> driver;
  if (context != nullptr && gdk_gl_context_realize(context, &error)) {
    gdk_gl_context_make_current(context);
    driver = GlDriver{gl_string(GL_VENDOR), gl_string(GL_RENDERER)};
    gdk_gl_context_clear_current();
  }
  g_clear_error(&error);
  if (context != nullptr) g_object_unref(context);
  gdk_window_destroy(probe);
  return driver;
}

bool nvidia_kernel_driver() {
  std::error_code error;
  return std::filesystem::exists(kNvidiaProcFolder, error);
}

WebKitHardwareAccelerationPolicy webkit_policy(AccelerationPolicy policy) {
  return policy == AccelerationPolicy::kNever ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                              : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
}

}  // namespace

RenderPath prepare_render_path(GtkWidget* toplevel) {
  RenderInputs inputs{
      .gl = std::nullopt, .nvidia_kernel_driver = nvidia_kernel_driver(), .env = process_env};
  // A forced path skips the probe, so a driver that misbehaves on it can be kept out.
  if (!rendering_is_forced(inputs.env)) inputs.gl = probe_gl(toplevel);
  RenderPath path = choose_render_path(inputs);
  // The web process inherits these, and so would every program the launcher starts: the
  // opener takes them out again (see player_environment). No other thread reads the
  // environment yet: the I/O thread makes no request before the page has loaded.
  for (const EnvAssignment& variable : path.environment) {
    g_setenv(variable.name.c_str(), variable.value.c_str(), FALSE);
  }
  return path;
}

void apply_acceleration_policy(WebKitSettings* settings, AccelerationPolicy policy) {
  if (policy == AccelerationPolicy::kWebKitDefault) return;
  webkit_settings_set_hardware_acceleration_policy(settings, webkit_policy(policy));
}

}  // namespace tarnwick
