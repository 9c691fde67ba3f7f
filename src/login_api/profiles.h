// The profile group: three forwarders for the signed-in user's player profiles. Each passes
// the service's answer through unchanged.
#pragma once

#include "core/outcome.h"
#include "login_api/payloads.h"

namespace tarnwick {

class LoginApiState;

void login_get_profiles_by_uuid(LoginApiState& state, UserUuidPayload payload, Reply reply);
void login_fetch_profiles(LoginApiState& state, Reply reply);
void login_get_current_user_profiles(LoginApiState& state, Reply reply);

}  // namespace tarnwick
