// Where a command from the page goes: the row of the command table (commands/command_table.h)
// that carries it out, or nowhere (rejected with the text the page receives). The row's
// caller rule is the access policy; host facility commands (names beginning "plugin:")
// that the table does not hold are refused unless granted (app_config.h).
#pragma once

#include <string_view>

#include "core/result.h"

namespace tarnwick {

struct CommandRow;

// Who sent a command: the window's label and the address of the page in its top frame.
struct Caller {
  std::string_view window_label;
  std::string_view page_uri;
  bool dev_server_is_app = false;
};

// The row named `name` when `caller` may call it. Otherwise the rejection the page
// receives, before anything runs:
//   "Command <name> not allowed by ACL" for a row of the application page (CallerRule::
//     kAppPage) sent from elsewhere, and for a facility name not granted to the
//     application page or sent from elsewhere;
//   "Command <name> not found" for any other name outside the table.
Result<const CommandRow*> route_command(std::string_view name, const Caller& caller);

}  // namespace tarnwick
