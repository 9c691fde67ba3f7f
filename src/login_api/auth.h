// The seven authentication commands and the session flags they keep. Each ends with
// exactly one call of `reply`: inline for login_init, login_set_remember and argument or
// lock failures, otherwise on the I/O thread once the service has answered.
#pragma once

#include <string_view>

#include "core/outcome.h"
#include "login_api/payloads.h"

namespace tarnwick {

class LoginApiState;

inline constexpr std::string_view kSelectedMethodPoisoned = "selected_method mutex poisoned";
inline constexpr std::string_view kRememberSessionPoisoned = "remember_session mutex poisoned";

// {"apiBaseUrl": base address}. No request; cannot fail.
void login_init(LoginApiState& state, Reply reply);
// GET /auth/methods, every element checked and re-encoded with exactly its five members.
void login_get_methods(LoginApiState& state, Reply reply);
// Stores the name, then POST /auth/select-method and, whatever its outcome, echoes the name.
void login_select_method(LoginApiState& state, SelectMethodPayload payload, Reply reply);
// Stores the flag and echoes it. No request.
void login_set_remember(LoginApiState& state, RememberPayload payload, Reply reply);
// POST /auth/try-authorize; the answer passes through.
void login_try_authorize(LoginApiState& state, TryAuthorizePayload payload, Reply reply);
// POST /auth/authorize with the given method, else the stored one, else null.
void login_authorize(LoginApiState& state, AuthorizePayload payload, Reply reply);
// POST /auth/user-exit; the answer passes through. No flag changes.
void login_user_exit(LoginApiState& state, Reply reply);

// Decodes the /auth/methods answer: an array whose elements each have `name` (string),
// `displayName` (string), `visible` (boolean), `features` (array of strings) and `details`
// (any value); other members are dropped. Returns the re-encoded array or a description.
Outcome decode_auth_methods(std::string_view body);

}  // namespace tarnwick
