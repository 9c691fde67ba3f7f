// Payload checks and reading; see payloads.h. The argument tree and the list of repeated
// members come from the one pass over the message (core/call_message).
#include "login_api/payloads.h"

#include <algorithm>

namespace tarnwick {
namespace {

// Checks a command's `payload` argument against its declared shape, then gives typed access to the
// members. decode_payload tests from the outside in (nesting, presence, object, members in shape
// order), and the first fault becomes the whole error text. The accessors all go through
// Payload::find and report no errors, so a member of another type than the one asked for simply
// reads as absent.
Error missing_payload(std::string_view command) {
  return Error{"command " + std::string(command) + " missing required key payload"};
}

Error invalid_payload(std::string_view command, std::string_view description) {
  return Error{"invalid args `payload` for command `" + std::string(command) +
               "`: " + std::string(description)};
}

bool has_type(const Json& value, MemberType type) {
  switch (type) {
    case MemberType::kText:
      return value.is_string();
    case MemberType::kBoolean:
      return value.is_boolean();
    case MemberType::kAnyValue:
      return true;
  }
  return false;
}

// Asked only after has_type has failed, which kAnyValue never does, so two texts are enough.
const char* expected_type(MemberType type) {
  return type == MemberType::kBoolean ? "a boolean" : "a string";
}

// The first fault of `payload` against `shape`, in member order.
std::optional<std::string> check_members(const Json& payload, PayloadShape shape,
                                         const std::vector<std::string>& repeated) {
  for (const PayloadMember& member : shape) {
    const std::string name(member.name);
    // Tested before the value, so a member given twice is reported as a duplicate even if its
    // value has the wrong type too. Only names in the shape are looked up; repeats of unknown
    // members pass.
    if (std::find(repeated.begin(), repeated.end(), name) != repeated.end()) {
      return "duplicate field `" + name + "`";
    }
    const auto found = payload.find(name);
    if (found == payload.end()) {
      if (member.required) return "missing field `" + name + "`";
      continue;
    }
    // An optional member may be null; a required one only when it takes any value.
    if (found->is_null() && !member.required) continue;
    // A required text member that is null gets this far, so {"login":null} fails as an invalid
    // type and not as a missing field.
    if (!has_type(*found, member.type)) {
      return "invalid type: " + describe_json_value(*found) + ", expected " +
             expected_type(member.type) + " for field `" + name + "`";
    }
  }
  return std::nullopt;
}

}  // namespace

const Json* Payload::find(const PayloadMember& member) const {
  if (object_ == nullptr) return nullptr;
  const auto found = object_->find(std::string(member.name));
  if (found == object_->end() || found->is_null()) return nullptr;
  return &*found;
}

// After decode_payload a required text member is present and a string, so the fallback is not used
// for it. For an optional member, absent and empty text would look the same here; use
// optional_text to tell them apart.
std::string Payload::text(const PayloadMember& member) const {
  return optional_text(member).value_or(std::string());
}

std::optional<std::string> Payload::optional_text(const PayloadMember& member) const {
  const Json* value = find(member);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

bool Payload::boolean(const PayloadMember& member) const {
  return optional_boolean(member).value_or(false);
}

std::optional<bool> Payload::optional_boolean(const PayloadMember& member) const {
  const Json* value = find(member);
  if (value == nullptr || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

// find turns a stored null into nullptr, so it is written back here as null. A missing member
// would give the same text, but decode_payload has already refused that for a required one.
std::string Payload::compact(const PayloadMember& member) const {
  const Json* value = find(member);
  return value == nullptr ? std::string("null") : dump_compact(*value);
}

Result<Payload> decode_payload(std::string_view command, PayloadShape shape,
                               const CommandArgs& args) {
  // Comes before the lookup, so a message nested too deeply gets this text even when it has no
  // payload at all.
  if (args.too_deep) {
    return invalid_payload(command,
                           "nesting deeper than " + std::to_string(kMaxTreeDepth) + " levels");
  }
  const auto payload = args.object.find("payload");
  if (payload == args.object.end()) return missing_payload(command);
  if (!payload->is_object()) {
    return invalid_payload(command,
                           "invalid type: " + describe_json_value(*payload) + ", expected a map");
  }
  if (auto fault = check_members(*payload, shape, args.repeated_in_payload)) {
    return invalid_payload(command, *fault);
  }
  return Payload(*payload);
}

std::string_view member_type_name(MemberType type) {
  switch (type) {
    case MemberType::kText:
      return "text";
    case MemberType::kBoolean:
      return "boolean";
    case MemberType::kAnyValue:
      return "any";
  }
  return "any";
}

}  // namespace tarnwick
