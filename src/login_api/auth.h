// The authentication commands' own logic: the two session flags and the answer of
// /auth/methods. Each runner ends with exactly one call of `reply`: inline for login_init,
// login_set_remember and lock failures, otherwise on the I/O thread once the service has
// answered.
#pragma once

#include <string_view>

#include "core/outcome.h"
#include "login_api/payloads.h"

namespace tarnwick {

class LoginApiState;
struct CommandRow;

inline constexpr std::string_view kSelectedMethodPoisoned = "selected_method mutex poisoned";
inline constexpr std::string_view kRememberSessionPoisoned = "remember_session mutex poisoned";

// The runners of the commands that touch a session flag or send no request; the table in
// commands/command_table.cpp holds their rows. The rest of the auth commands (login_get_methods,
// login_try_authorize, login_user_exit) are plain request rows.

// login_init: {"apiBaseUrl": base address}. No request; cannot fail.
void run_login_init(LoginApiState& state, const CommandRow& command, const Payload& payload,
                    Reply reply);
// login_select_method: stores the name, then sends the row's request and, whatever its
// outcome, echoes {"methodName"}.
void run_select_method(LoginApiState& state, const CommandRow& command, const Payload& payload,
                       Reply reply);
// login_set_remember: stores the flag and echoes {"remember"}. No request.
void run_set_remember(LoginApiState& state, const CommandRow& command, const Payload& payload,
                      Reply reply);
// login_authorize: sends the given method, else the stored one, else null; the stored
// selection never changes here.
void run_authorize(LoginApiState& state, const CommandRow& command, const Payload& payload,
                   Reply reply);

// Decodes the /auth/methods answer: an array whose elements each have `name` (string),
// `displayName` (string), `visible` (boolean), `features` (array of strings) and `details`
// (any value); other members are dropped. Returns the re-encoded array or a description.
Outcome decode_auth_methods(std::string_view body);

}  // namespace tarnwick
