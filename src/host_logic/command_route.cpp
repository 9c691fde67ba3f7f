// Command routing and the access policy for host facility commands.
#include "host_logic/command_route.h"

#include <algorithm>

#include "app_config.h"
#include "host_logic/origin.h"
#include "keyring/keyring_commands.h"

namespace tarnwick {

namespace {

constexpr std::string_view kFacilityPrefix = "plugin:";
constexpr std::string_view kOpenUrl = "plugin:opener|open_url";

bool is_granted(std::string_view name) {
  return std::ranges::find(app_config::granted_commands(), name) !=
         app_config::granted_commands().end();
}

bool is_app_page(const Caller& caller) {
  return caller.window_label == app_config::kMainWindow.label &&
         is_app_uri(caller.page_uri, caller.dev_server_is_app);
}

Rejected not_allowed(std::string_view name) {
  return Rejected{"Command " + std::string(name) + " not allowed by ACL"};
}

}  // namespace

std::variant<std::monostate, Rejected> check_facility_access(std::string_view name,
                                                             const Caller& caller) {
  if (is_granted(name) && is_app_page(caller)) return std::monostate{};
  return not_allowed(name);
}

std::variant<std::monostate, Rejected> check_keyring_access(std::string_view name,
                                                            const Caller& caller) {
  if (keyring_command(name) && is_app_page(caller)) return std::monostate{};
  return not_allowed(name);
}

std::variant<CommandTarget, Rejected> route_command(std::string_view name, const Caller& caller) {
  if (name.starts_with(kFacilityPrefix)) {
    auto access = check_facility_access(name, caller);
    if (auto* rejected = std::get_if<Rejected>(&access)) return *rejected;
    if (name == kOpenUrl) return CommandTarget::kOpenUrl;
    // Granted but not offered by this host (the page uses none of these).
    return Rejected{"Command " + std::string(name) + " not found"};
  }
  if (name == "window_minimize") return CommandTarget::kWindowMinimize;
  if (name == "window_close") return CommandTarget::kWindowClose;
  if (name == "window_start_dragging") return CommandTarget::kWindowStartDragging;
  if (keyring_command(name)) {
    auto access = check_keyring_access(name, caller);
    if (auto* rejected = std::get_if<Rejected>(&access)) return *rejected;
    return CommandTarget::kKeyring;
  }
  return CommandTarget::kBridge;
}

}  // namespace tarnwick
