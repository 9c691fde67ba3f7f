// Command routing and the access policy, both read from the command table.
#include "host_logic/command_route.h"

#include <algorithm>
#include <string>

#include "app_config.h"
#include "commands/command_table.h"
#include "host_logic/origin.h"

namespace tarnwick {

namespace {

constexpr std::string_view kFacilityPrefix = "plugin:";

bool is_app_page(const Caller& caller) {
  return caller.window_label == app_config::kMainWindow.label &&
         is_app_uri(caller.page_uri, caller.dev_server_is_app);
}

bool is_granted_elsewhere(std::string_view name) {
  return std::ranges::find(app_config::granted_unoffered_commands(), name) !=
         app_config::granted_unoffered_commands().end();
}

Error not_allowed(std::string_view name) {
  return Error{"Command " + std::string(name) + " not allowed by ACL"};
}

}  // namespace

Result<const CommandRow*> route_command(std::string_view name, const Caller& caller) {
  const CommandRow* command = find_command(name);
  if (command == nullptr) {
    // A granted facility this host does not offer is unknown to the application page only.
    if (name.starts_with(kFacilityPrefix) && !(is_granted_elsewhere(name) && is_app_page(caller)))
      return not_allowed(name);
    return Error{"Command " + std::string(name) + " not found"};
  }
  if (command->caller == CallerRule::kAppPage && !is_app_page(caller)) return not_allowed(name);
  return command;
}

}  // namespace tarnwick
