// The launcher runtime service's endpoints as the program uses them: method, path, the
// label named in decoding errors, and the request bodies, encoded compactly with their
// members in a fixed order.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/http_client.h"

namespace tarnwick {

class LoginApiState;

struct Endpoint {
  HttpMethod method;
  // The whole path, or for endpoints keyed by a uuid the prefix the encoded uuid follows.
  std::string_view path;
  // Names the answer in "invalid <label> payload: "; empty where the answer is ignored.
  std::string_view label;
};

namespace endpoints {
inline constexpr Endpoint kAuthMethods{HttpMethod::kGet, "/auth/methods", "methods"};
inline constexpr Endpoint kSelectMethod{HttpMethod::kPost, "/auth/select-method", ""};
inline constexpr Endpoint kTryAuthorize{HttpMethod::kPost, "/auth/try-authorize", "tryAuthorize"};
inline constexpr Endpoint kAuthorize{HttpMethod::kPost, "/auth/authorize", "authorize"};
inline constexpr Endpoint kUserExit{HttpMethod::kPost, "/auth/user-exit", "userExit"};
inline constexpr Endpoint kProfilesByUuid{HttpMethod::kGet, "/profiles/by-uuid/", "profilesByUuid"};
inline constexpr Endpoint kCurrentUserProfiles{HttpMethod::kGet, "/profiles/current-user",
                                               "currentUserProfiles"};
inline constexpr Endpoint kProfiles{HttpMethod::kGet, "/profiles", "fetchProfiles"};
inline constexpr Endpoint kServers{HttpMethod::kGet, "/servers", "servers"};
inline constexpr Endpoint kServerByUuid{HttpMethod::kGet, "/servers/by-uuid/", "server"};
inline constexpr Endpoint kServerSettings{HttpMethod::kGet, "/servers/settings/by-uuid/",
                                          "serverSettings"};
inline constexpr Endpoint kSaveServerSettings{HttpMethod::kPost, "/servers/settings/by-uuid/",
                                              "saveServerSettings"};
inline constexpr Endpoint kLaunch{HttpMethod::kPost, "/runtime/launch", "launch"};
inline constexpr Endpoint kLaunchState{HttpMethod::kGet, "/runtime/launch/state", "launchState"};
inline constexpr Endpoint kLaunchTerminate{HttpMethod::kPost, "/runtime/launch/terminate",
                                           "launchTerminate"};
inline constexpr Endpoint kRuntimeSettings{HttpMethod::kGet, "/runtime/settings",
                                           "runtimeSettings"};
inline constexpr Endpoint kSaveRuntimeSettings{HttpMethod::kPost, "/runtime/settings",
                                               "saveRuntimeSettings"};
inline constexpr Endpoint kShutdown{HttpMethod::kPost, "/runtime/shutdown", ""};
}  // namespace endpoints

// `text` as one path segment: every UTF-8 byte outside A-Z a-z 0-9 - . _ ~ becomes "%XX"
// with upper-case hex digits.
std::string percent_encode_segment(std::string_view text);

// A request to `endpoint` at `state.url(path)`; `segment`, when given, is percent-encoded
// and appended to the endpoint's prefix.
HttpRequest make_request(const LoginApiState& state, const Endpoint& endpoint,
                         std::optional<std::string> json_body = std::nullopt,
                         std::optional<std::string_view> segment = std::nullopt);

// Request bodies, compact JSON, members in this order. Absent values are written as null
// except in the runtime settings body, which leaves them out.
std::string select_method_body(std::string_view method_name);
std::string try_authorize_body(const std::optional<std::string>& refresh_token);
std::string authorize_body(std::string_view login, std::string_view password,
                           const std::optional<std::string>& method_name);
std::string launch_body(std::string_view server_uuid,
                        const std::optional<std::string>& player_profile_id,
                        const std::optional<std::string>& player_profile_name);
std::string runtime_settings_body(std::optional<bool> debug_enabled,
                                  std::optional<bool> close_after_launch);

}  // namespace tarnwick
