// Payload records: the single `payload` argument of the commands that take input, declared
// as data (member, type, required) so the command table, its description and the checks
// below all read the same list. Member names match exactly, unknown members are ignored,
// an optional member may be missing or null, values are never converted, and a listed
// member given twice is an error. Failures are the texts the page receives:
//   "command <name> missing required key payload"
//   "invalid args `payload` for command `<name>`: <description>"
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/call_message.h"
#include "core/result.h"

namespace tarnwick {

enum class MemberType { kText, kBoolean, kAnyValue };

struct PayloadMember {
  std::string_view name;
  MemberType type;
  bool required;
};

// A record's members in the order they are checked; the first fault wins.
using PayloadShape = std::span<const PayloadMember>;

namespace members {
inline constexpr PayloadMember kMethodName{"methodName", MemberType::kText, true};
inline constexpr PayloadMember kMethodNameIfAny{"methodName", MemberType::kText, false};
inline constexpr PayloadMember kRefreshToken{"refreshToken", MemberType::kText, false};
inline constexpr PayloadMember kLogin{"login", MemberType::kText, true};
inline constexpr PayloadMember kPassword{"password", MemberType::kText, true};
inline constexpr PayloadMember kRemember{"remember", MemberType::kBoolean, true};
inline constexpr PayloadMember kUserUuid{"userUuid", MemberType::kText, true};
inline constexpr PayloadMember kServerUuid{"serverUuid", MemberType::kText, true};
inline constexpr PayloadMember kSettings{"settings", MemberType::kAnyValue, true};
inline constexpr PayloadMember kPlayerProfileId{"playerProfileId", MemberType::kText, false};
inline constexpr PayloadMember kPlayerProfileName{"playerProfileName", MemberType::kText, false};
inline constexpr PayloadMember kDebugEnabled{"debugEnabled", MemberType::kBoolean, false};
inline constexpr PayloadMember kCloseAfterLaunch{"closeAfterLaunch", MemberType::kBoolean, false};
inline constexpr PayloadMember kLogsHeld{"logsHeld", MemberType::kText, false};
}  // namespace members

inline constexpr std::array kSelectMethodPayload{members::kMethodName};
inline constexpr std::array kTryAuthorizePayload{members::kRefreshToken};
inline constexpr std::array kAuthorizePayload{members::kLogin, members::kPassword,
                                              members::kMethodNameIfAny};
inline constexpr std::array kRememberPayload{members::kRemember};
inline constexpr std::array kUserUuidPayload{members::kUserUuid};
inline constexpr std::array kServerUuidPayload{members::kServerUuid};
inline constexpr std::array kSaveServerSettingsPayload{members::kServerUuid, members::kSettings};
inline constexpr std::array kLaunchPayload{members::kServerUuid, members::kPlayerProfileId,
                                           members::kPlayerProfileName};
inline constexpr std::array kLaunchStatePayload{members::kLogsHeld};
inline constexpr std::array kRuntimeSettingsPayload{members::kDebugEnabled,
                                                    members::kCloseAfterLaunch};

// A payload that passed the checks of its shape; the accessors read members of that shape.
// Refers to the argument tree it came from, which must outlive it. Without a payload
// (commands that take none) every member reads as absent.
class Payload {
 public:
  Payload() = default;
  explicit Payload(const Json& object) : object_(&object) {}

  // REQUIRES: a required text member.
  std::string text(const PayloadMember& member) const;
  // The text, or nothing when the member is missing or null.
  std::optional<std::string> optional_text(const PayloadMember& member) const;
  // REQUIRES: a required boolean member.
  bool boolean(const PayloadMember& member) const;
  std::optional<bool> optional_boolean(const PayloadMember& member) const;
  // Any value, null included, as compact JSON in its member order.
  std::string compact(const PayloadMember& member) const;

 private:
  const Json* find(const PayloadMember& member) const;
  const Json* object_ = nullptr;
};

// Checks the `payload` member of `args` against `shape` for command `command`. Returns
// the payload, or the error text.
Result<Payload> decode_payload(std::string_view command, PayloadShape shape,
                               const CommandArgs& args);

// "text", "boolean" or "any": the member types as the command table's description names them.
std::string_view member_type_name(MemberType type);

}  // namespace tarnwick
