// Profile group forwarders; see profiles.h.
#include "login_api/profiles.h"

#include "login_api/rest_api.h"
#include "login_api/transport.h"

namespace tarnwick {

// Each function pairs a fixed endpoint with the caller's reply and leaves the exchange to forward;
// only the lookup by uuid adds a path segment, with nullopt standing in the body's place.
void login_get_profiles_by_uuid(LoginApiState& state, UserUuidPayload payload, Reply reply) {
  forward(state, endpoints::kProfilesByUuid, std::move(reply), std::nullopt, payload.user_uuid);
}

void login_fetch_profiles(LoginApiState& state, Reply reply) {
  forward(state, endpoints::kProfiles, std::move(reply));
}

void login_get_current_user_profiles(LoginApiState& state, Reply reply) {
  forward(state, endpoints::kCurrentUserProfiles, std::move(reply));
}

}  // namespace tarnwick
