// The lists of the static configuration.
#include "app_config.h"

#include <array>

namespace tarnwick::app_config {

namespace {

// Listed so that the answer is "not found" instead of a refusal. A command that the host begins to
// offer belongs in the command table instead.
constexpr std::array<std::string_view, 1> kGrantedUnofferedCommands{
    "plugin:opener|reveal_item_in_dir",
};

constexpr std::array<std::string_view, 4> kOpenerScope{
    "mailto:*",
    "tel:*",
    "http://*",
    "https://*",
};

#ifdef _WIN32
// The names Windows registers the browsers under (App Paths), which its shell starts.
constexpr std::array<std::string_view, 5> kOpenerPrograms{
    "msedge", "chrome", "firefox", "brave", "vivaldi",
};
#else
constexpr std::array<std::string_view, 10> kOpenerPrograms{
    "firefox",          "firefox-esr",    "chromium",
    "chromium-browser", "google-chrome",  "google-chrome-stable",
    "brave-browser",    "microsoft-edge", "epiphany",
    "vivaldi",
};
#endif

}  // namespace

// The spans view static arrays, so callers may keep them.
std::span<const std::string_view> granted_unoffered_commands() {
  return kGrantedUnofferedCommands;
}
std::span<const std::string_view> opener_scope() {
  return kOpenerScope;
}
std::span<const std::string_view> opener_programs() {
  return kOpenerPrograms;
}

}  // namespace tarnwick::app_config
