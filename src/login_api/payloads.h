// Payload records: the single `payload` argument of the commands that take input, and
// their decoding from the page's argument object. Member names match exactly, unknown
// members are ignored, an optional member may be missing or null, values are never
// converted, and a listed member given twice is an error. Failures are the texts the
// page receives:
//   "command <name> missing required key payload"
//   "invalid args `payload` for command `<name>`: <description>"
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tarnwick {

struct SelectMethodPayload {
  std::string method_name;
};
struct TryAuthorizePayload {
  std::optional<std::string> refresh_token;
};
struct AuthorizePayload {
  std::string login;
  std::string password;
  std::optional<std::string> method_name;
};
struct RememberPayload {
  bool remember = false;
};
struct UserUuidPayload {
  std::string user_uuid;
};
struct ServerUuidPayload {
  std::string server_uuid;
};
struct SaveServerSettingsPayload {
  std::string server_uuid;
  std::string settings_json;  // any JSON value, compact; "null" when the page sent null
};
struct LaunchPayload {
  std::string server_uuid;
  std::optional<std::string> player_profile_id;
  std::optional<std::string> player_profile_name;
};
struct RuntimeSettingsPayload {
  std::optional<bool> debug_enabled;
  std::optional<bool> close_after_launch;
};

template <class Record>
using Decoded = std::variant<Record, std::string>;

// Decodes the `payload` member of `args_json` (the command's argument object as JSON text)
// into `Record`. Returns the record or the error text for command `command`.
template <class Record>
Decoded<Record> decode_payload(std::string_view command, std::string_view args_json);

extern template Decoded<SelectMethodPayload> decode_payload(std::string_view, std::string_view);
extern template Decoded<TryAuthorizePayload> decode_payload(std::string_view, std::string_view);
extern template Decoded<AuthorizePayload> decode_payload(std::string_view, std::string_view);
extern template Decoded<RememberPayload> decode_payload(std::string_view, std::string_view);
extern template Decoded<UserUuidPayload> decode_payload(std::string_view, std::string_view);
extern template Decoded<ServerUuidPayload> decode_payload(std::string_view, std::string_view);
extern template Decoded<SaveServerSettingsPayload> decode_payload(std::string_view,
                                                                  std::string_view);
extern template Decoded<LaunchPayload> decode_payload(std::string_view, std::string_view);
extern template Decoded<RuntimeSettingsPayload> decode_payload(std::string_view, std::string_view);

}  // namespace tarnwick
