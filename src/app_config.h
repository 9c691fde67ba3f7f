// The launcher's static configuration: identity, the main window, the application
// origin, the commands granted to the page and the opener's limits. Compiled in; nothing
// here is read from disk or the environment.
#pragma once

#include <span>
#include <string_view>

namespace tarnwick::app_config {

inline constexpr std::string_view kProductName = "TarnwickLauncher";
// The version: app_version.h, generated from the CMake project's.
// Names the web view's persistent profile folder; must never change, or the page loses
// its local storage.
inline constexpr std::string_view kIdentifier = "com.tarnwick.Launcher";

struct WindowSettings {
  std::string_view label;
  std::string_view title;
  int width;
  int height;
  bool resizable;
  bool decorated;
  bool transparent;
};

inline constexpr WindowSettings kMainWindow{
    .label = "main",
    .title = "Тарнвик",
    .width = 900,
    .height = 600,
    .resizable = false,
    .decorated = false,
    .transparent = true,
};

// The page's origin, one per platform. Each must stay the same from release to release:
// local storage and the key protecting a remembered password are bound to it.
// WebKitGTK serves the `vantr` scheme itself, as a secure origin of its own. WebView2 shows
// the embedded files under a plain-HTTP host name of the `vantr` protocol, answered by the
// host for every request to it (a secure context all the same, since the host is under
// localhost).
inline constexpr std::string_view kAppScheme = "vantr";
inline constexpr std::string_view kLinuxAppOrigin = "vantr://localhost";
inline constexpr std::string_view kWindowsAppOrigin = "http://vantr.localhost";
#ifdef _WIN32
inline constexpr std::string_view kAppOrigin = kWindowsAppOrigin;
inline constexpr std::string_view kStartPage = "http://vantr.localhost/index.html";
#else
inline constexpr std::string_view kAppOrigin = kLinuxAppOrigin;
inline constexpr std::string_view kStartPage = "vantr://localhost/";
#endif

// The content policy served with every file of the application origin. Script only from
// the origin's own files: no inline script, no eval, no plugins, no frames, no forms, no
// <base>. Pictures may also come from anywhere over http and https (skins, capes and
// sector pictures sit wherever the service says) and from data: and blob: addresses.
// fetch() reaches only the origin's own files: the page talks to the service through the
// page channel alone.
// The page channel's and link scripts are the host's user scripts, which the policy does
// not govern.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; "
    "img-src 'self' data: blob: http: https:; font-src 'self'; connect-src 'self'; "
    "object-src 'none'; frame-src 'none'; worker-src 'none'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The development server that may stand in for the embedded files in a development build.
inline constexpr std::string_view kDevServerOrigin = "http://127.0.0.1:1420";
inline constexpr std::string_view kDevServerPage = "http://127.0.0.1:1420/";

// Host facility commands (names beginning "plugin:") granted to the application page that
// this host does not offer: they are answered "not found" rather than refused. The granted
// facilities it does offer are rows of the command table (commands/command_table.h).
std::span<const std::string_view> granted_unoffered_commands();

// Address patterns the opener may open; "*" stands for any text.
std::span<const std::string_view> opener_scope();

// Programs the opener may be asked to open an address `with`: web browsers only, started
// directly without a shell.
std::span<const std::string_view> opener_programs();

}  // namespace tarnwick::app_config
