// Opening addresses outside the web view.
#include "host_gtk/opener.h"

#include <gio/gio.h>

#include <string>

#include "host_gtk/host_scripts.h"

namespace tarnwick {

namespace {

// Takes ownership of `error`, which must be set. The outcome is built first because g_error_free()
// releases the message text as well.
Outcome failure(GError* error) {
  Outcome outcome = Outcome::error(error->message);
  g_error_free(error);
  return outcome;
}

}  // namespace

void open_url(const OpenUrlRequest& request, Reply reply) {
  if (request.program) {
    // argv, no shell: the address cannot become an option either, it starts with its scheme.
    const gchar* argv[] = {request.program->c_str(), request.url.c_str(), nullptr};
    GError* error = nullptr;
    // Success means only that the program was started. GLib reaps the child itself here, so no
    // process id is kept.
    const gboolean started = g_spawn_async(
        nullptr, const_cast<gchar**>(argv), nullptr,
        GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
        nullptr, nullptr, nullptr, &error);
    reply(started ? Outcome::value("null") : failure(error));
    return;
  }
  // The launch finishes on the main loop after this function has returned, so the callback owns a
  // heap-allocated Reply and deletes it after its single call.
  g_app_info_launch_default_for_uri_async(
      request.url.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        auto* pending = static_cast<Reply*>(data);
        GError* error = nullptr;
        const bool launched = g_app_info_launch_default_for_uri_finish(result, &error);
        (*pending)(launched ? Outcome::value("null") : failure(error));
        delete pending;
      },
      new Reply(std::move(reply)));
}

void install_link_click_script(WebKitUserContentManager* manager) {
  const std::string source(kLinkClickScript);
  // Injected at document start, so it is in place before the page's own scripts run, and only in
  // the top frame.
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  // The manager holds its own reference by now; this drops the one from creation.
  webkit_user_script_unref(script);
}

}  // namespace tarnwick
