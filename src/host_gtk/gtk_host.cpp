// The window host. Threads: everything here runs on the UI thread (the GTK main loop)
// except post_to_ui, which the I/O thread calls to hand answers and the end of the exit
// work back; it crosses over through an idle source on the default main context.
//
// Ways out, all through handle_close_request: the window's close request, SIGTERM, SIGINT
// and SIGHUP (a desktop logout or shutdown sends one; taken on the UI thread through GLib's
// signal source), and the stop after the page's web process has crashed too often. The
// first starts the exit work, whose end quits the loop; a later one ends the loop at once.
// The process itself ends in main(), after the window and web view are closed.
#include "host_gtk/gtk_host.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <array>
#include <atomic>
#include <csignal>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app_config.h"
#include "app_version.h"
#include "commands/command_table.h"
#include "host_gtk/access_policy.h"
#include "host_gtk/gl_renderer.h"
#include "host_gtk/opener.h"
#include "host_gtk/page_channel.h"
#include "host_gtk/scheme.h"
#include "host_logic/call_handler.h"
#include "host_logic/child_processes.h"
#include "host_logic/crash_reloads.h"
#include "host_logic/data_folder.h"
#include "host_logic/file_lookup.h"
#include "host_logic/private_folder.h"
#include "host_logic/single_instance.h"
#include "keyring/secret_service.h"
#include "login_api/state.h"
#include "shell/exit_work.h"
#include "shell/host.h"
#include "shell/startup.h"

namespace tarnwick {

namespace {

constexpr int kWindowIconSize = 32;

// Always found on Linux (data_folder.h).
std::string profile_directory() {
  return data_folder().value();
}

// The folder of the web-process extension (web_extension/), found from this executable's
// own path: it lies at the same place relative to it in the build tree and once installed.
// Empty when that path cannot be read; the page then runs without it.
std::string web_extensions_directory() {
  g_autofree gchar* executable = g_file_read_link("/proc/self/exe", nullptr);
  if (!executable) return {};
  g_autofree gchar* folder = g_path_get_dirname(executable);
  return std::string(folder) + "/" + TARNWICK_WEB_EXTENSIONS_RELATIVE;
}

// The 32 x 32 window icon, scaled from the embedded "/icon.png"; nullptr without one.
GdkPixbuf* window_icon(AssetTable assets) {
  auto icon = load_asset(assets, "/icon.png");
  if (!icon || std::string_view(icon->content_type) != "image/png") return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  gsize size = 0;
  const auto* data = static_cast<const guchar*>(g_bytes_get_data(icon->bytes, &size));
  GdkPixbuf* scaled = nullptr;
  if (gdk_pixbuf_loader_write(loader, data, size, nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* full = gdk_pixbuf_loader_get_pixbuf(loader)) {
      scaled = gdk_pixbuf_scale_simple(full, kWindowIconSize, kWindowIconSize, GDK_INTERP_HYPER);
    }
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return scaled;
}

// On Wayland GTK asks the compositor to frame a window without decorations of its own,
// and KWin and sway do (a title bar or a border around the page's own frame): tell them
// the window draws its frame itself. Before the window is mapped, when GTK announces it.
void announce_own_frame(GtkWidget* window) {
#ifdef GDK_WINDOWING_WAYLAND
  GdkWindow* surface = gtk_widget_get_window(window);
  if (surface != nullptr && GDK_IS_WAYLAND_WINDOW(surface)) {
    gdk_wayland_window_announce_csd(surface);
  }
#else
  (void)window;
#endif
}

// The web process measures its own memory on a timer, 30 s apart unless told otherwise, and
// each measurement holds the page's thread for 30 to 50 ms: once a screen is at rest that
// is all the launcher does. Its limits stay WebKit's (the RAM size, at most 3 GB, where the
// page settles near a tenth of that); a page growing towards them is still seen within
// minutes, and a system short of memory is reported to the page apart from this timer.
constexpr double kWebProcessMemoryPollSeconds = 300;

class GtkHost final : public Host {
 public:
  GtkHost(LoginApiState& state, ExitGuard& guard, const HostConfig& config)
      : state_(state),
        guard_(guard),
        config_(config),
        keyring_(profile_directory(), state.client().options().timeout_ms) {}

  bool post_to_ui(std::function<void()> task) override {
    if (!loop_running_.load()) return false;
    GMainContext* ui_context = g_main_context_default();
    if (g_main_context_is_owner(ui_context)) {
      task();
      return true;
    }
    // Always queued from other threads: invoking could run the task right here on the I/O
    // thread whenever the UI thread does not hold the context (between loop iterations
    // while the window closes), and WebKit objects belong to the UI thread.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, ui_context);
    g_source_unref(source);
    return true;
  }

  void quit(int status) override {
    status_ = status;
    loop_running_ = false;
    if (app_ != nullptr) g_application_quit(G_APPLICATION(app_));
  }

  Ending run(SetupFailure on_setup_failure) {
    on_setup_failure_ = on_setup_failure;
    app_ = gtk_application_new(std::string(app_config::kIdentifier).c_str(),
                               G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(app_, "activate", G_CALLBACK(on_activate), this);
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(app_), nullptr, &error)) {
      Ending failed{.status = 1, .fatal_message = toolkit_failure_message(error->message)};
      g_error_free(error);
      return failed;
    }
    switch (instance_role()) {
      case InstanceRole::kHandOver:
        // Sends "activate" to the running launcher, which shows its window, and returns.
        g_application_run(G_APPLICATION(app_), 0, nullptr);
        return Ending{};
      case InstanceRole::kStandDown:
        return Ending{};
      case InstanceRole::kPrimary:
        break;
    }
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, on_signal, this);
    loop_running_ = true;
    g_application_run(G_APPLICATION(app_), 0, nullptr);
    loop_running_ = false;
    close_window_and_view();
    return Ending{.status = status_, .fatal_message = failure_};
  }

 private:
  // The session bus decides; without one, the lock under the runtime folder (kept for the
  // life of the process).
  InstanceRole instance_role() {
    GApplication* app = G_APPLICATION(app_);
    const BusRegistration bus = g_application_get_is_remote(app) ? BusRegistration::kRemote
                                : g_application_get_dbus_connection(app) != nullptr
                                    ? BusRegistration::kPrimary
                                    : BusRegistration::kNoBus;
    LockState lock = LockState::kNotTried;
    if (needs_instance_lock(bus)) {
      auto taken = take_instance_lock(instance_lock_path(g_get_user_runtime_dir()));
      lock = lock_state_of(taken);
      if (auto* held = std::get_if<InstanceLock>(&taken)) instance_lock_ = std::move(*held);
    }
    return decide_instance_role(bus, lock);
  }

  // The first activation opens the window; a later one comes from a second start and brings
  // the window back: shown, un-minimised and raised.
  static void on_activate(GApplication*, gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    if (!host->window_created_) {
      host->window_created_ = true;
      host->create_main_window();
    } else if (host->window_ != nullptr) {
      GtkWindow* window = GTK_WINDOW(host->window_);
      gtk_window_deiconify(window);
      gtk_window_present(window);
    }
  }

  // A termination signal is a close request from the desktop: the first starts the exit work
  // and leaves the window as it is; the next ends the application at once.
  static gboolean on_signal(gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    if (!handle_close_request(host->guard_, host->state_, *host)) host->quit(0);
    return G_SOURCE_CONTINUE;
  }

  // A stop for a failure runs the exit work like a close (unless it already runs); the
  // application then ends with the failure, whichever way the loop ends.
  void stop_for_failure(const std::string& why) {
    if (!failure_) failure_ = setup_failure_message(why);
    handle_close_request(guard_, state_, *this);
  }

  void create_main_window() {
    if (find_asset(config_.assets, "/") == nullptr) {
      on_setup_failure_("the page shell index.html is not embedded in this build");
    }
    const auto& settings = app_config::kMainWindow;
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (window_ == nullptr) on_setup_failure_("cannot create the window");
    GtkWindow* window = GTK_WINDOW(window_);
    // The application runs while its window exists.
    gtk_window_set_application(window, app_);
    gtk_window_set_title(window, std::string(settings.title).c_str());
    gtk_window_set_decorated(window, settings.decorated);
    gtk_window_set_resizable(window, settings.resizable);
    gtk_window_set_default_size(window, settings.width, settings.height);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_skip_taskbar_hint(window, FALSE);
    gtk_window_set_accept_focus(window, TRUE);
    gtk_window_set_focus_on_map(window, TRUE);
    if (GdkPixbuf* icon = window_icon(config_.assets)) {
      gtk_window_set_icon(window, icon);
      g_object_unref(icon);
    }
    // Transparency: an RGBA visual and no background of our own, so where the page paints
    // nothing the desktop shows through (with a compositor running).
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_))) {
      gtk_widget_set_visual(window_, rgba);
    }
    gtk_widget_set_app_paintable(window_, TRUE);

    view_ = create_web_view();
    if (view_ == nullptr) on_setup_failure_("cannot create the web view");
    gtk_widget_set_size_request(GTK_WIDGET(view_), settings.width, settings.height);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);

    webkit_web_view_load_uri(
        view_,
        std::string(config_.dev_server_is_app ? app_config::kDevServerPage : app_config::kStartPage)
            .c_str());
    gtk_widget_realize(window_);
    announce_own_frame(window_);
    gtk_widget_show_all(window_);
    gtk_window_present(window);
  }

  WebKitWebView* create_web_view() {
    const std::string profile = profile_directory();
    const std::string cache = profile + "/cache";
    // Before the web context: WebKit reads the drawing path's variables when it sets up.
    const RenderPath render_path = prepare_render_path(window_);
    launchers_variables_ = render_path.environment;
    // Local storage holds the login and the remembered password's record: for this account
    // alone. A folder that stays open is said once and does not stop the launcher.
    const std::array<std::string, 2> folders{profile, cache};
    if (auto warning = make_private_folders(folders)) g_printerr("%s\n", warning->c_str());
    WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
        "base-data-directory", profile.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_poll_interval(memory, kWebProcessMemoryPollSeconds);
    context_ =
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager",
                                        data_manager, "memory-pressure-settings", memory, nullptr));
    webkit_memory_pressure_settings_free(memory);
    g_object_unref(data_manager);
    // Before anything loads: the extension is only picked up by web processes started later.
    if (const std::string extensions = web_extensions_directory(); !extensions.empty()) {
      webkit_web_context_set_web_extensions_directory(context_, extensions.c_str());
    }
    register_app_scheme(context_, config_.assets);
#if TARNWICK_AUTOMATION
    enable_automation();
#endif

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    install_page_channel(
        content, *this,
        [this](const PageCall& call, Reply reply) { handle_call(call, std::move(reply)); },
        drawing_path_name(render_path.policy));
    install_link_click_script(content);

    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content,
                     "is-controlled-by-automation", TARNWICK_AUTOMATION ? TRUE : FALSE, nullptr));
    g_object_unref(content);

    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, config_.dev_server_is_app);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    // No zoom keys: WebKitGTK binds none of its own and the host adds none, so the zoom level
    // stays at 1. (WebKit's own pinch gesture magnifies the page without touching the zoom
    // level.) Were a zoom level ever set, it would scale the whole page, not only its text.
    webkit_settings_set_zoom_text_only(settings, FALSE);
    // Compositing through software GL draws a few frames a second: such machines paint on
    // the CPU instead (TARNWICK_RENDERING=gpu|cpu forces either path).
    apply_acceleration_policy(settings, render_path.policy);
    const GdkRGBA transparent{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &transparent);
    lock_navigation(view, config_.dev_server_is_app);
    // A crashed page is loaded again, three times in all (host_logic/crash_reloads.h).
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
#if TARNWICK_AUTOMATION
    // The end of a WebDriver session closes the view; the page itself cannot close it.
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), this);
#endif
    return view;
  }

#if TARNWICK_AUTOMATION
  void enable_automation() {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(app_config::kProductName).c_str());
    webkit_application_info_set_version(info, app_version::kMajor, app_version::kMinor,
                                        app_version::kPatch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // The session drives the one existing view; no other view is ever created.
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer host) -> WebKitWebView* {
                       return static_cast<GtkHost*>(host)->view_;
                     }),
                     self);
  }

  static void on_view_close(WebKitWebView*, gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    if (host->window_ != nullptr) gtk_widget_destroy(host->window_);
  }
#endif

  // The close request: the first is vetoed and starts the exit work, a later one goes ahead.
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    return handle_close_request(host->guard_, host->state_, *host) ? TRUE : FALSE;
  }

  // The only window is gone: the application ends with status 0.
  static void on_destroy(GtkWidget*, gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    host->window_ = nullptr;
    host->view_ = nullptr;
    host->quit(0);
  }

  void handle_call(const PageCall& call, Reply reply) {
    const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
    const Caller caller{app_config::kMainWindow.label, uri ? uri : "", config_.dev_server_is_app};
    const HostFacilities facilities{
        .window = [this](WindowCommand command,
                         const Reply& answer) { answer(run_window_command(command)); },
        .keyring = [this](KeyringCommand command,
                          Reply answer) { keyring_.run(command, std::move(answer)); },
        .open_url =
            [this](const OpenUrlRequest& request, Reply answer) {
              open_url(request, launchers_variables_, std::move(answer));
            },
    };
    tarnwick::handle_call(state_, call, caller, facilities, std::move(reply));
  }

  Outcome run_window_command(WindowCommand command) {
    switch (command) {
      case WindowCommand::kMinimize:
        gtk_window_iconify(GTK_WINDOW(window_));
        return Outcome::value("null");
      case WindowCommand::kClose:
        // Raises the close request on the next loop iteration, like the system's close.
        gtk_window_close(GTK_WINDOW(window_));
        return Outcome::value("null");
      case WindowCommand::kStartDragging:
        return start_dragging();
    }
    return Outcome::error("unknown window command");
  }

  // A move begun without a pressed button leaves a pointer grab that swallows the next
  // click, so the move starts only while the primary button is really held.
  Outcome start_dragging() {
    GdkWindow* surface = gtk_widget_get_window(window_);
    if (surface == nullptr) return Outcome::error("the window is not shown");
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(surface));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return Outcome::error("no pointer device");
    GdkModifierType buttons{};
    gdk_device_get_state(pointer, surface, nullptr, &buttons);
    if ((buttons & GDK_BUTTON1_MASK) == 0) return Outcome::value("null");
    gint x = 0;
    gint y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW(window_), GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
    return Outcome::value("null");
  }

  static void on_web_process_terminated(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason, gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    if (host->crash_reloads_.reload_again()) {
      webkit_web_view_reload(view);
      return;
    }
    host->stop_for_failure(reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                               ? "the page's web process keeps exceeding its memory limit"
                               : std::string(kPageKeepsCrashing));
  }

  // After the loop: the window and the web view go first, then the web context, whose end
  // lets the network process end; that commits local storage (the page's last writes are
  // held in a transaction for half a second). The launcher waits for WebKit's helper
  // processes to end, so no write is left to an orphan that a logout or a process-group
  // kill could end first, and a start right after reads what was written. Bounded: a stuck
  // helper does not hold the exit.
  void close_window_and_view() {
    if (window_ != nullptr) gtk_widget_destroy(window_);
    if (context_ != nullptr) {
      g_object_unref(context_);
      context_ = nullptr;
    }
    const gint64 give_up = g_get_monotonic_time() + kHelpersEndWithin * G_TIME_SPAN_MILLISECOND;
    while (true) {
      for (int i = 0; i < 100 && g_main_context_pending(nullptr); ++i) {
        g_main_context_iteration(nullptr, FALSE);
      }
      if (running_web_engine_children().empty()) break;
      if (g_get_monotonic_time() >= give_up) {
        g_printerr("warning: the web engine's processes still run; local storage may be lost\n");
        break;
      }
      g_usleep(kHelpersPollEvery * 1000);
    }
  }

  LoginApiState& state_;
  ExitGuard& guard_;
  const HostConfig config_;
  // The keyring commands, bounded by the same time-out as a request to the service.
  SecretStore keyring_;
  SetupFailure on_setup_failure_ = nullptr;
  // What the drawing path added to this process's environment for the web engine; the
  // programs the opener starts for the player do not get it.
  std::vector<EnvAssignment> launchers_variables_;
  GtkApplication* app_ = nullptr;
  InstanceLock instance_lock_;
  std::atomic<bool> loop_running_{false};
  int status_ = 0;
  std::optional<std::string> failure_;  // the fatal message of a stop for a failure
  bool window_created_ = false;
  static constexpr gint64 kHelpersEndWithin = 5000;  // ms
  static constexpr gulong kHelpersPollEvery = 10;    // ms
  CrashReloads crash_reloads_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* context_ = nullptr;
};

}  // namespace

std::optional<std::string> init_gtk() {
  // The desktop entry and the window are matched by this name (WM_CLASS, Wayland app id).
  const std::string identifier(app_config::kIdentifier);
  g_set_prgname(identifier.c_str());
  gdk_set_program_class(identifier.c_str());
  g_set_application_name(std::string(app_config::kMainWindow.title).c_str());
  if (!gtk_init_check(nullptr, nullptr)) return "cannot open the display";
  return std::nullopt;
}

Ending run_gtk_host(LoginApiState& state, ExitGuard& guard, const HostConfig& config,
                    SetupFailure on_setup_failure) {
  // Deliberately never destroyed: I/O-thread answers may still arrive after the loop.
  auto* host = new GtkHost(state, guard, config);
  return host->run(on_setup_failure);
}

}  // namespace tarnwick
