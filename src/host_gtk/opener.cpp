// Opening addresses outside the web view.
#include "host_gtk/opener.h"

#include <gio/gio.h>

#include <string>
#include <utility>
#include <vector>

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

void open_url(const OpenUrlRequest& request, const std::vector<EnvAssignment>& launchers_variables,
              Reply reply) {
  if (request.program) {
    gchar** own = g_get_environ();
    const std::vector<std::string> environment = player_environment(
        std::vector<std::string>(own, own + g_strv_length(own)), launchers_variables);
    g_strfreev(own);
    std::vector<gchar*> envp;
    envp.reserve(environment.size() + 1);
    for (const std::string& entry : environment) envp.push_back(const_cast<gchar*>(entry.c_str()));
    envp.push_back(nullptr);
    // argv, no shell: the address cannot become an option either, it starts with its scheme.
    const gchar* argv[] = {request.program->c_str(), request.url.c_str(), nullptr};
    GError* error = nullptr;
    const gboolean started = g_spawn_async(
        nullptr, const_cast<gchar**>(argv), envp.data(),
        GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
        nullptr, nullptr, nullptr, &error);
    reply(started ? Outcome::value("null") : failure(error));
    return;
  }
  // The handler starts from this process's environment, less the launcher's variables.
  GAppLaunchContext* context = g_app_launch_context_new();
  for (const EnvAssignment& variable : launchers_variables) {
    g_app_launch_context_unsetenv(context, variable.name.c_str());
  }
  struct Pending {
    Reply reply;
    GAppLaunchContext* context;
  };
  g_app_info_launch_default_for_uri_async(
      request.url.c_str(), context, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        auto* pending = static_cast<Pending*>(data);
        GError* error = nullptr;
        const bool launched = g_app_info_launch_default_for_uri_finish(result, &error);
        pending->reply(launched ? Outcome::value("null") : failure(error));
        g_object_unref(pending->context);
        delete pending;
      },
      new Pending{std::move(reply), context});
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
