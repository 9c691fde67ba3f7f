// The bridge command table: the 19 commands the page may call by name.
#pragma once

#include <array>
#include <string_view>

#include "core/outcome.h"

namespace tarnwick {

class LoginApiState;

inline constexpr std::size_t kBridgeCommandCount = 19;

// The names of the table, in a fixed order.
const std::array<std::string_view, kBridgeCommandCount>& bridge_command_names();

// True for the 19 names of the table.
bool is_bridge_command(std::string_view name);

// Runs command `name` with its argument object `args_json` (JSON text; "{}" when the
// page sent none). `reply` receives exactly one outcome: inline, before dispatch
// returns, for commands that need no request and for argument errors; otherwise later,
// on the I/O thread. An unknown name answers "Command <name> not found". Any thread.
void dispatch(LoginApiState& state, std::string_view name, std::string_view args_json, Reply reply);

}  // namespace tarnwick
