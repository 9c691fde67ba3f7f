// Where a command from the page goes: a window command, a keyring command, the opener, the
// bridge command table, or nowhere (rejected with the text the page receives). Host
// facility commands (names beginning "plugin:") and the keyring commands pass the access
// policy first.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace tarnwick {

enum class CommandTarget {
  kBridge,  // the command table; it answers unknown names itself
  kWindowMinimize,
  kWindowClose,
  kWindowStartDragging,
  kOpenUrl,
  kKeyring,  // one of keyring_commands.h; the name says which
};

// Who sent a command: the window's label and the address of the page in its top frame.
struct Caller {
  std::string_view window_label;
  std::string_view page_uri;
  bool dev_server_is_app = false;
};

struct Rejected {
  std::string text;
  bool operator==(const Rejected&) const = default;
};

// Empty when allowed; otherwise "Command <name> not allowed by ACL".
// A facility command is allowed only when granted, sent by window `main`, and sent by a
// page of the application origin.
std::variant<std::monostate, Rejected> check_facility_access(std::string_view name,
                                                             const Caller& caller);

// Empty when allowed; otherwise "Command <name> not allowed by ACL". The keyring hands out
// the key to the remembered password, so only the page of the application origin in
// window `main` may ask for it.
std::variant<std::monostate, Rejected> check_keyring_access(std::string_view name,
                                                            const Caller& caller);

std::variant<CommandTarget, Rejected> route_command(std::string_view name, const Caller& caller);

}  // namespace tarnwick
