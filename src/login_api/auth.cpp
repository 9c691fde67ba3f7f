// Authentication commands; see auth.h.
#include "login_api/auth.h"

#include "commands/command_table.h"
#include "core/json_text.h"
#include "login_api/rest_api.h"
#include "login_api/state.h"
#include "login_api/transport.h"

namespace tarnwick {
namespace {

// The index counts from zero, so a fault in the second method reads "element 1: …".
std::string element_fault(std::size_t index, const std::string& description) {
  return "element " + std::to_string(index) + ": " + description;
}

// Always holds a text; the optional type only lets read_method return it as its own result, where
// nullopt means no fault.
std::optional<std::string> type_fault(const Json& value, const char* member, const char* expected) {
  return "invalid type: " + describe_json_value(value) + ", expected " + expected + " for field `" +
         member + "`";
}

// Checks one element and copies its five members, in order, into `method`.
std::optional<std::string> read_method(const Json& element, Json& method) {
  if (!element.is_object()) {
    return "invalid type: " + describe_json_value(element) + ", expected a map";
  }
  // All five members are looked for before any type is checked, so an element with a numeric
  // `name` and no `details` is reported for the missing `details`. The at() calls below rely on
  // this, since at() throws for an absent member.
  for (const char* member : {"name", "displayName", "visible", "features", "details"}) {
    if (!element.contains(member)) return std::string("missing field `") + member + "`";
  }
  const Json& name = element.at("name");
  const Json& display_name = element.at("displayName");
  const Json& visible = element.at("visible");
  const Json& features = element.at("features");
  if (!name.is_string()) return type_fault(name, "name", "a string");
  if (!display_name.is_string()) return type_fault(display_name, "displayName", "a string");
  if (!visible.is_boolean()) return type_fault(visible, "visible", "a boolean");
  if (!features.is_array()) return type_fault(features, "features", "a sequence of strings");
  // An empty array passes. The first entry that is not a string ends the check, and the message
  // names the field, not the entry's place.
  for (const Json& feature : features) {
    if (!feature.is_string()) return type_fault(feature, "features", "a string");
  }
  // `method` is written only after the last check, so a fault leaves the caller's value as it was.
  // `details` is copied unchecked: null will do, but the member must be present.
  method = Json::object();
  method["name"] = name;
  method["displayName"] = display_name;
  method["visible"] = visible;
  method["features"] = features;
  method["details"] = element.at("details");
  return std::nullopt;
}

}  // namespace

Outcome decode_auth_methods(std::string_view body) {
  // Trimming first makes a body of blanks count as empty, with its own message instead of a parser
  // error.
  const std::string_view document = trim_json_blanks(body);
  if (document.empty()) return Outcome::error("the response body is empty");
  auto parsed = parse_json_bounded(document, kMaxTreeDepth);
  if (!parsed) return Outcome::error(parsed.error());
  const Json& answer = *parsed;
  if (!answer.is_array()) {
    return Outcome::error("invalid type: " + describe_json_value(answer) +
                          ", expected a sequence of methods");
  }
  Json methods = Json::array();
  for (std::size_t index = 0; index < answer.size(); ++index) {
    Json method;
    // The first faulty element fails the whole answer, so the page gets no partial list. An empty
    // array skips the loop and comes back as an empty array.
    if (auto fault = read_method(answer[index], method)) {
      return Outcome::error(element_fault(index, *fault));
    }
    methods.push_back(std::move(method));
  }
  return Outcome::value(dump_compact(methods));
}

// Every runner takes the reply by value, as the command table's one signature does.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void run_login_init(LoginApiState& state, const CommandRow&, const Payload&, Reply reply) {
  Json result = Json::object();
  result["apiBaseUrl"] = state.base_url();
  reply(Outcome::value(dump_compact(result)));
}

void run_select_method(LoginApiState& state, const CommandRow& command, const Payload& payload,
                       Reply reply) {
  const std::string method_name = payload.text(members::kMethodName);
  bool stored = false;
  try {
    // An exception while the name is copied leaves `stored` false, just as a false result of
    // with_lock does, so the one check below covers both.
    stored = state.selected_method().with_lock(
        [&](std::optional<std::string>& method) { method = method_name; });
  } catch (...) {
    // The cell is poisoned now; report it like any later locker would see it.
  }
  // This returns before the request is made: the service is not told of a selection that the state
  // failed to store.
  if (!stored) {
    reply(Outcome::error(std::string(kSelectedMethodPoisoned)));
    return;
  }
  Json echo = Json::object();
  echo["methodName"] = method_name;
  auto request = make_request(state, *command.endpoint, select_method_body(method_name));
  // The service's answer, or the lack of one, is not the page's concern here.
  send_ignoring_outcome(
      state, std::move(request),
      [reply = std::move(reply), echo = dump_compact(echo)] { reply(Outcome::value(echo)); });
}

void run_set_remember(LoginApiState& state, const CommandRow&, const Payload& payload,
                      // NOLINTNEXTLINE(performance-unnecessary-value-param): as above
                      Reply reply) {
  const bool remember = payload.boolean(members::kRemember);
  bool stored = false;
  try {
    stored = state.remember_session().with_lock([&](bool& flag) { flag = remember; });
  } catch (...) {
  }
  // The reply is made after with_lock has returned, so code that it runs does not run inside the
  // locked callback.
  if (!stored) {
    reply(Outcome::error(std::string(kRememberSessionPoisoned)));
    return;
  }
  Json echo = Json::object();
  echo["remember"] = remember;
  reply(Outcome::value(dump_compact(echo)));
}

void run_authorize(LoginApiState& state, const CommandRow& command, const Payload& payload,
                   Reply reply) {
  std::optional<std::string> method_name = payload.optional_text(members::kMethodNameIfAny);
  // A name given by the page wins, and then the lock is not taken at all, so a poisoned selection
  // cannot fail such a call.
  if (!method_name) {
    bool read = false;
    try {
      // The selection is copied out under the lock. `read` tells a failed lock from an empty
      // selection: the latter leaves `method_name` empty and the request still goes out.
      read = state.selected_method().with_lock(
          [&](std::optional<std::string>& stored) { method_name = stored; });
    } catch (...) {
    }
    if (!read) {
      reply(Outcome::error(std::string(kSelectedMethodPoisoned)));
      return;
    }
  }
  auto body =
      authorize_body(payload.text(members::kLogin), payload.text(members::kPassword), method_name);
  send_json(state, make_request(state, *command.endpoint, std::move(body)),
            std::string(command.endpoint->label), command.shape_answer, std::move(reply));
}

}  // namespace tarnwick
