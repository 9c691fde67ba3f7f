// The sector group: nine forwarders for sectors, their settings, the launcher-wide runtime
// settings and the launch. Each passes the service's answer through unchanged.
#pragma once

#include "core/outcome.h"
#include "login_api/payloads.h"

namespace tarnwick {

class LoginApiState;

void login_fetch_servers(LoginApiState& state, Reply reply);
void login_get_server_by_uuid(LoginApiState& state, ServerUuidPayload payload, Reply reply);
void login_launch_minecraft(LoginApiState& state, LaunchPayload payload, Reply reply);
void login_get_runtime_settings(LoginApiState& state, Reply reply);
void login_save_runtime_settings(LoginApiState& state, RuntimeSettingsPayload payload, Reply reply);
void login_get_launch_state(LoginApiState& state, Reply reply);
void login_terminate_launch(LoginApiState& state, Reply reply);
void login_get_server_settings(LoginApiState& state, ServerUuidPayload payload, Reply reply);
void login_save_server_settings(LoginApiState& state, SaveServerSettingsPayload payload,
                                Reply reply);

}  // namespace tarnwick
