// Endpoint paths and request bodies; see rest_api.h.
#include "login_api/rest_api.h"

#include "core/json_text.h"
#include "login_api/state.h"

namespace tarnwick {
namespace {

// Turns an endpoint record and typed arguments into the request and the compact JSON body for the
// service. make_request joins the path, an optional encoded segment and the state's base address;
// the body builders are separate and return text that can be given to it as `json_body`. Values go
// into a Json tree and are written by dump_compact, not pasted into the text by hand.
Json text_or_null(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string percent_encode_segment(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (char raw : text) {
    // char may be signed, and a byte such as 0xC3 would then be negative and c >> 4 a negative
    // index into kHex. As unsigned, 0xC3 gives 12 and 3, so "%C3".
    const auto c = static_cast<unsigned char>(raw);
    if (is_unreserved(c)) {
      encoded += raw;
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  return encoded;
}

HttpRequest make_request(const LoginApiState& state, const Endpoint& endpoint,
                         std::optional<std::string> json_body,
                         std::optional<std::string_view> segment) {
  std::string path(endpoint.path);
  // Encoding keeps the value inside one segment: "a/b" after "/servers/by-uuid/" becomes
  // "/servers/by-uuid/a%2Fb". An empty segment leaves the bare prefix.
  if (segment) path += percent_encode_segment(*segment);
  return HttpRequest{endpoint.method, state.url(path), std::move(json_body)};
}

std::string select_method_body(std::string_view method_name) {
  Json body = Json::object();
  body["methodName"] = std::string(method_name);
  return dump_compact(body);
}

std::string try_authorize_body(const std::optional<std::string>& refresh_token) {
  Json body = Json::object();
  body["refreshToken"] = text_or_null(refresh_token);
  return dump_compact(body);
}

std::string authorize_body(std::string_view login, std::string_view password,
                           const std::optional<std::string>& method_name) {
  Json body = Json::object();
  body["login"] = std::string(login);
  body["password"] = std::string(password);
  body["methodName"] = text_or_null(method_name);
  return dump_compact(body);
}

std::string launch_body(std::string_view server_uuid,
                        const std::optional<std::string>& player_profile_id,
                        const std::optional<std::string>& player_profile_name) {
  Json body = Json::object();
  body["serverUuid"] = std::string(server_uuid);
  body["playerProfileId"] = text_or_null(player_profile_id);
  body["playerProfileName"] = text_or_null(player_profile_name);
  return dump_compact(body);
}

std::string runtime_settings_body(std::optional<bool> debug_enabled,
                                  std::optional<bool> close_after_launch) {
  // Starts as an object, so the body is still {} when both values are absent. The tests below ask
  // whether a value was given, not whether it is true: a given false is sent as false.
  Json body = Json::object();
  if (debug_enabled) body["debugEnabled"] = *debug_enabled;
  if (close_after_launch) body["closeAfterLaunch"] = *close_after_launch;
  return dump_compact(body);
}

}  // namespace tarnwick
