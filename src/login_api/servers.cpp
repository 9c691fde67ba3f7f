// Sector group forwarders; see servers.h.
#include "login_api/servers.h"

#include "login_api/rest_api.h"
#include "login_api/transport.h"

namespace tarnwick {

// Maps each command of the group to one endpoint and hands the reply to forward, whose later
// arguments are the JSON body and then the path segment. A command keyed by uuid that sends no
// body passes nullopt in the body's place. The functions keep nothing between calls and use
// `state` only to pass it on.
void login_fetch_servers(LoginApiState& state, Reply reply) {
  forward(state, endpoints::kServers, std::move(reply));
}

void login_get_server_by_uuid(LoginApiState& state, ServerUuidPayload payload, Reply reply) {
  forward(state, endpoints::kServerByUuid, std::move(reply), std::nullopt, payload.server_uuid);
}

void login_launch_minecraft(LoginApiState& state, LaunchPayload payload, Reply reply) {
  forward(state, endpoints::kLaunch, std::move(reply),
          launch_body(payload.server_uuid, payload.player_profile_id, payload.player_profile_name));
}

void login_get_runtime_settings(LoginApiState& state, Reply reply) {
  forward(state, endpoints::kRuntimeSettings, std::move(reply));
}

void login_save_runtime_settings(LoginApiState& state, RuntimeSettingsPayload payload,
                                 Reply reply) {
  // A setting the page left out stays out of the body: with only closeAfterLaunch given as true,
  // it is {"closeAfterLaunch":true}.
  forward(state, endpoints::kSaveRuntimeSettings, std::move(reply),
          runtime_settings_body(payload.debug_enabled, payload.close_after_launch));
}

void login_get_launch_state(LoginApiState& state, Reply reply) {
  forward(state, endpoints::kLaunchState, std::move(reply));
}

void login_terminate_launch(LoginApiState& state, Reply reply) {
  forward(state, endpoints::kLaunchTerminate, std::move(reply));
}

void login_get_server_settings(LoginApiState& state, ServerUuidPayload payload, Reply reply) {
  // Reading and saving use the same path; only the HTTP method in the endpoint record tells them
  // apart.
  forward(state, endpoints::kServerSettings, std::move(reply), std::nullopt, payload.server_uuid);
}

void login_save_server_settings(LoginApiState& state, SaveServerSettingsPayload payload,
                                Reply reply) {
  // The settings travel as the page sent them; the uuid only in the path.
  forward(state, endpoints::kSaveServerSettings, std::move(reply), std::move(payload.settings_json),
          payload.server_uuid);
}

}  // namespace tarnwick
