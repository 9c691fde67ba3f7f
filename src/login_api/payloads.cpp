// Payload decoding; see payloads.h. The argument text is scanned once without a tree to
// bound its nesting and to find members given twice (a tree keeps only one of them), then
// parsed into a tree that the record readers walk.
#include "login_api/payloads.h"

#include <algorithm>
#include <set>
#include <vector>

#include "core/json_text.h"

namespace tarnwick {
namespace {

// SAX pass over the argument object: nesting bound, and the keys that occur more than once
// directly inside its `payload` object.
class ArgsScanner {
 public:
  bool null() { return scalar(); }
  bool boolean(bool) { return scalar(); }
  bool number_integer(Json::number_integer_t) { return scalar(); }
  bool number_unsigned(Json::number_unsigned_t) { return scalar(); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return scalar(); }
  bool string(Json::string_t&) { return scalar(); }
  bool binary(Json::binary_t&) { return scalar(); }

  bool key(Json::string_t& name) {
    if (depth_ == 1) {
      next_is_payload_ = name == "payload";
    } else if (in_payload_ && depth_ == 2) {
      if (!seen_.insert(name).second &&
          std::find(repeated_.begin(), repeated_.end(), name) == repeated_.end()) {
        repeated_.push_back(name);
      }
    }
    return true;
  }
  bool start_object(std::size_t) {
    if (!enter()) return false;
    if (depth_ == 2 && next_is_payload_) {
      // A later `payload` replaces an earlier one, as in the tree.
      in_payload_ = true;
      seen_.clear();
      repeated_.clear();
    }
    next_is_payload_ = false;
    return true;
  }
  bool end_object() {
    if (depth_ == 2) in_payload_ = false;
    --depth_;
    return true;
  }
  bool start_array(std::size_t) {
    next_is_payload_ = false;
    return enter();
  }
  bool end_array() {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

  bool too_deep() const { return too_deep_; }
  const std::vector<std::string>& repeated() const { return repeated_; }

 private:
  bool scalar() {
    next_is_payload_ = false;
    return true;
  }
  bool enter() {
    if (++depth_ > kMaxTreeDepth) {
      too_deep_ = true;
      return false;
    }
    return true;
  }

  std::size_t depth_ = 0;
  bool next_is_payload_ = false;
  bool in_payload_ = false;
  bool too_deep_ = false;
  std::set<std::string> seen_;
  std::vector<std::string> repeated_;
};

// Reads the members of one payload object in declaration order; the first fault wins and
// later reads return empty values.
class FieldReader {
 public:
  FieldReader(const Json& payload, const std::vector<std::string>& repeated)
      : payload_(payload), repeated_(repeated) {}

  const std::optional<std::string>& fault() const { return fault_; }

  std::string required_text(const char* member) {
    const Json* value = find(member, /*required=*/true);
    if (value == nullptr || !expect(*value, value->is_string(), member, "a string")) return {};
    return value->get<std::string>();
  }

  std::optional<std::string> optional_text(const char* member) {
    const Json* value = find(member, /*required=*/false);
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (!expect(*value, value->is_string(), member, "a string")) return std::nullopt;
    return value->get<std::string>();
  }

  bool required_bool(const char* member) {
    const Json* value = find(member, /*required=*/true);
    if (value == nullptr || !expect(*value, value->is_boolean(), member, "a boolean")) {
      return false;
    }
    return value->get<bool>();
  }

  std::optional<bool> optional_bool(const char* member) {
    const Json* value = find(member, /*required=*/false);
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (!expect(*value, value->is_boolean(), member, "a boolean")) return std::nullopt;
    return value->get<bool>();
  }

  // Any JSON value, null included; returned as compact text.
  std::string required_any(const char* member) {
    const Json* value = find(member, /*required=*/true);
    return value == nullptr ? std::string() : dump_compact(*value);
  }

 private:
  const Json* find(const char* member, bool required) {
    if (fault_) return nullptr;
    if (std::find(repeated_.begin(), repeated_.end(), member) != repeated_.end()) {
      fault_ = std::string("duplicate field `") + member + "`";
      return nullptr;
    }
    const auto found = payload_.find(member);
    if (found == payload_.end()) {
      if (required) fault_ = std::string("missing field `") + member + "`";
      return nullptr;
    }
    return &*found;
  }

  bool expect(const Json& value, bool matches, const char* member, const char* expected) {
    if (matches) return true;
    fault_ = "invalid type: " + describe_json_value(value) + ", expected " + expected +
             " for field `" + member + "`";
    return false;
  }

  const Json& payload_;
  const std::vector<std::string>& repeated_;
  std::optional<std::string> fault_;
};

template <class Record>
Record read_record(FieldReader& fields);

template <>
SelectMethodPayload read_record(FieldReader& fields) {
  return {fields.required_text("methodName")};
}
template <>
TryAuthorizePayload read_record(FieldReader& fields) {
  return {fields.optional_text("refreshToken")};
}
template <>
AuthorizePayload read_record(FieldReader& fields) {
  AuthorizePayload record;
  record.login = fields.required_text("login");
  record.password = fields.required_text("password");
  record.method_name = fields.optional_text("methodName");
  return record;
}
template <>
RememberPayload read_record(FieldReader& fields) {
  return {fields.required_bool("remember")};
}
template <>
UserUuidPayload read_record(FieldReader& fields) {
  return {fields.required_text("userUuid")};
}
template <>
ServerUuidPayload read_record(FieldReader& fields) {
  return {fields.required_text("serverUuid")};
}
template <>
SaveServerSettingsPayload read_record(FieldReader& fields) {
  SaveServerSettingsPayload record;
  record.server_uuid = fields.required_text("serverUuid");
  record.settings_json = fields.required_any("settings");
  return record;
}
template <>
LaunchPayload read_record(FieldReader& fields) {
  LaunchPayload record;
  record.server_uuid = fields.required_text("serverUuid");
  record.player_profile_id = fields.optional_text("playerProfileId");
  record.player_profile_name = fields.optional_text("playerProfileName");
  return record;
}
template <>
RuntimeSettingsPayload read_record(FieldReader& fields) {
  RuntimeSettingsPayload record;
  record.debug_enabled = fields.optional_bool("debugEnabled");
  record.close_after_launch = fields.optional_bool("closeAfterLaunch");
  return record;
}

std::string missing_payload(std::string_view command) {
  return "command " + std::string(command) + " missing required key payload";
}

std::string invalid_payload(std::string_view command, std::string_view description) {
  return "invalid args `payload` for command `" + std::string(command) +
         "`: " + std::string(description);
}

}  // namespace

template <class Record>
Decoded<Record> decode_payload(std::string_view command, std::string_view args_json) {
  ArgsScanner scanner;
  const bool well_formed = Json::sax_parse(args_json.begin(), args_json.end(), &scanner);
  if (scanner.too_deep()) {
    return invalid_payload(command,
                           "nesting deeper than " + std::to_string(kMaxTreeDepth) + " levels");
  }
  if (!well_formed) return missing_payload(command);

  Json args;
  try {
    args = Json::parse(args_json.begin(), args_json.end());
  } catch (const std::exception&) {
    return missing_payload(command);
  }
  if (!args.is_object()) return missing_payload(command);
  const auto payload = args.find("payload");
  if (payload == args.end()) return missing_payload(command);
  if (!payload->is_object()) {
    return invalid_payload(command,
                           "invalid type: " + describe_json_value(*payload) + ", expected a map");
  }

  FieldReader fields(*payload, scanner.repeated());
  Record record = read_record<Record>(fields);
  if (fields.fault()) return invalid_payload(command, *fields.fault());
  return record;
}

template Decoded<SelectMethodPayload> decode_payload(std::string_view, std::string_view);
template Decoded<TryAuthorizePayload> decode_payload(std::string_view, std::string_view);
template Decoded<AuthorizePayload> decode_payload(std::string_view, std::string_view);
template Decoded<RememberPayload> decode_payload(std::string_view, std::string_view);
template Decoded<UserUuidPayload> decode_payload(std::string_view, std::string_view);
template Decoded<ServerUuidPayload> decode_payload(std::string_view, std::string_view);
template Decoded<SaveServerSettingsPayload> decode_payload(std::string_view, std::string_view);
template Decoded<LaunchPayload> decode_payload(std::string_view, std::string_view);
template Decoded<RuntimeSettingsPayload> decode_payload(std::string_view, std::string_view);

}  // namespace tarnwick
