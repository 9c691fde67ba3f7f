// The command table and the dispatcher; see commands.h.
#include "login_api/commands.h"

#include <array>
#include <atomic>
#include <memory>

#include "login_api/auth.h"
#include "login_api/state.h"
#include "login_api/transport.h"

namespace tarnwick {
namespace {

// Request bodies made from payloads (members and order: rest_api.h).
std::string try_authorize_body_of(const Payload& p) {
  // An absent token stays nullopt, so the choice of what to send for it is left to
  // try_authorize_body.
  return try_authorize_body(p.optional_text(members::kRefreshToken));
}
std::string launch_body_of(const Payload& p) {
  // Only the server is read as a required text; the two profile members may be absent and are
  // passed on as such.
  return launch_body(p.text(members::kServerUuid), p.optional_text(members::kPlayerProfileId),
                     p.optional_text(members::kPlayerProfileName));
}
std::string runtime_settings_body_of(const Payload& p) {
  // Each flag has three states: true, false and absent. Reading them with boolean() instead would
  // lose the difference between "switch off" and "not mentioned".
  return runtime_settings_body(p.optional_boolean(members::kDebugEnabled),
                               p.optional_boolean(members::kCloseAfterLaunch));
}
// The settings travel as the page sent them; the uuid only in the path.
std::string server_settings_body_of(const Payload& p) {
  return p.compact(members::kSettings);
}

constexpr std::string_view kAnswerUnchanged = "the service's answer, unchanged";

// The row's request (path segment and body from the payload), its answer made by `decode`.
void send_row_request(LoginApiState& state, const CommandRow& command, const Payload& payload,
                      BodyDecoder decode, Reply reply) {
  // Both optionals stay empty unless the row asks for them: a row with neither `path_member` nor
  // `body` sends its endpoint's bare path without a body.
  std::optional<std::string> segment;
  if (command.path_member != nullptr) segment = payload.text(*command.path_member);
  std::optional<std::string> body;
  if (command.body != nullptr) body = command.body(payload);
  // `decode` comes from the caller, not from the row, because the row's shaper is a plain function
  // pointer and cannot carry state such as the log version held. The label is copied into a string
  // of its own.
  send_json(state, make_request(state, *command.endpoint, std::move(body), segment),
            std::string(command.endpoint->label), std::move(decode), std::move(reply));
}

// With `logsHeld` (the page's polls), the answer goes through the launch log relay, which
// checks it as the pass-through does and keeps only the log entries the page does not hold
// yet. Without it the answer is unchanged.
void run_launch_state(LoginApiState& state, const CommandRow& command, const Payload& payload,
                      Reply reply) {
  // A call without a usable payload arrives here with an empty Payload and so takes the
  // pass-through. The test is for presence: an empty text still goes through the relay.
  std::optional<std::string> held = payload.optional_text(members::kLogsHeld);
  if (!held) {
    run_request(state, command, payload, std::move(reply));
    return;
  }
  // The decoder runs after this function has returned and the payload is gone, so it owns the held
  // version. The relay is captured by reference, so `state` must outlive the request.
  BodyDecoder relayed = [&relay = state.launch_log(),
                         held = *std::move(held)](std::string_view body) {
    // An empty text means that the page holds no list yet: the relay then gets nullopt and answers
    // with the whole list and logsAppend false. A text such as "7" can shorten the answer only if
    // 7 is the version the relay gave out last; that answer then carries version 8.
    return relay.relay(body, held.empty() ? std::nullopt : std::optional<std::string_view>(held));
  };
  send_row_request(state, command, payload, std::move(relayed), std::move(reply));
}

// A row that forwards one request and passes the answer through.
constexpr CommandRow forwarder(std::string_view name, const Endpoint& endpoint,
                               std::optional<PayloadShape> payload = std::nullopt,
                               const PayloadMember* path_member = nullptr,
                               BodyMaker body = nullptr) {
  return {name, &endpoint,       payload,          path_member,
          body, decode_any_json, kAnswerUnchanged, run_request};
}

const std::array<CommandRow, 19> kTable{{
    {"login_init", nullptr, std::nullopt, nullptr, nullptr, nullptr,
     "{apiBaseUrl}: the base address; no request", run_login_init},
    {"login_get_methods", &endpoints::kAuthMethods, std::nullopt, nullptr, nullptr,
     decode_auth_methods,
     "the methods, each checked and cut to name, displayName, visible, features, details",
     run_request},
    {"login_select_method", &endpoints::kSelectMethod, kSelectMethodPayload, nullptr, nullptr,
     nullptr, "{methodName} echoed, whatever the service answers; stores the selection",
     run_select_method},
    {"login_set_remember", nullptr, kRememberPayload, nullptr, nullptr, nullptr,
     "{remember} echoed; stores the flag; no request", run_set_remember},
    forwarder("login_user_exit", endpoints::kUserExit),
    forwarder("login_try_authorize", endpoints::kTryAuthorize, kTryAuthorizePayload, nullptr,
              try_authorize_body_of),
    {"login_authorize", &endpoints::kAuthorize, kAuthorizePayload, nullptr, nullptr,
     decode_any_json,
     "the service's answer, unchanged; without methodName the stored selection is sent",
     run_authorize},
    forwarder("login_get_profiles_by_uuid", endpoints::kProfilesByUuid, kUserUuidPayload,
              &members::kUserUuid),
    forwarder("login_get_current_user_profiles", endpoints::kCurrentUserProfiles),
    forwarder("login_fetch_profiles", endpoints::kProfiles),
    forwarder("login_fetch_servers", endpoints::kServers),
    forwarder("login_get_server_by_uuid", endpoints::kServerByUuid, kServerUuidPayload,
              &members::kServerUuid),
    forwarder("login_get_server_settings", endpoints::kServerSettings, kServerUuidPayload,
              &members::kServerUuid),
    forwarder("login_save_server_settings", endpoints::kSaveServerSettings,
              kSaveServerSettingsPayload, &members::kServerUuid, server_settings_body_of),
    forwarder("login_launch_minecraft", endpoints::kLaunch, kLaunchPayload, nullptr,
              launch_body_of),
    {"login_get_launch_state", &endpoints::kLaunchState, kLaunchStatePayload, nullptr, nullptr,
     decode_any_json,
     "the service's answer, unchanged; with logsHeld (\"\" or the logsVersion held), "
     "{state, logsVersion, logsAppend}: with logsAppend, state.logs holds only the entries "
     "after those of logsHeld",
     run_launch_state, true},
    forwarder("login_terminate_launch", endpoints::kLaunchTerminate),
    forwarder("login_get_runtime_settings", endpoints::kRuntimeSettings),
    forwarder("login_save_runtime_settings", endpoints::kSaveRuntimeSettings,
              kRuntimeSettingsPayload, nullptr, runtime_settings_body_of),
}};

void run_row(LoginApiState& state, const CommandRow& command, const CommandArgs& args,
             Reply reply) {
  if (!command.payload || (command.payload_optional && !args.object.contains("payload"))) {
    command.run(state, command, Payload(), std::move(reply));
    return;
  }
  auto decoded = decode_payload(command.name, *command.payload, args);
  if (auto* error = std::get_if<std::string>(&decoded)) {
    reply(Outcome::error(std::move(*error)));
    return;
  }
  command.run(state, command, std::get<Payload>(decoded), std::move(reply));
}

// "/servers/by-uuid/{serverUuid}": the path as the description shows it.
std::string described_path(const CommandRow& command) {
  // The row must have an endpoint; both callers test for null first. The member's name is appended
  // with no separator, so a path that takes a segment has to end in a slash itself.
  std::string path(command.endpoint->path);
  if (command.path_member != nullptr) path += "{" + std::string(command.path_member->name) + "}";
  return path;
}

}  // namespace

// The span and the pointers from find_command refer to the constant table itself, so they stay
// valid while the program runs.
std::span<const CommandRow> command_table() {
  return kTable;
}

// A linear scan that stops at the first match, so a second row with the same name would never be
// found.
const CommandRow* find_command(std::string_view name) {
  for (const CommandRow& command : kTable) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

bool is_bridge_command(std::string_view name) {
  return find_command(name) != nullptr;
}

void run_request(LoginApiState& state, const CommandRow& command, const Payload& payload,
                 Reply reply) {
  // Rows run this way need both an endpoint and a shaper: the endpoint is dereferenced without a
  // check, and the shaper is what turns the answer into the page's value.
  send_row_request(state, command, payload, command.shape_answer, std::move(reply));
}

void dispatch(LoginApiState& state, std::string_view name, const CommandArgs& args, Reply reply) {
  const CommandRow* command = find_command(name);
  if (command == nullptr) {
    reply(Outcome::error("Command " + std::string(name) + " not found"));
    return;
  }
  // Every call settles exactly once, even when a command fails by exception half-way.
  auto settled = std::make_shared<std::atomic<bool>>(false);
  auto shared_reply = std::make_shared<Reply>(std::move(reply));
  Reply once = [settled, shared_reply](Outcome outcome) {
    if (!settled->exchange(true)) (*shared_reply)(std::move(outcome));
  };
  try {
    run_row(state, *command, args, once);
  } catch (const std::exception& ex) {
    once(Outcome::error("command " + std::string(name) + " failed: " + ex.what()));
  } catch (...) {
    once(Outcome::error("command " + std::string(name) + " failed"));
  }
}

void dispatch(LoginApiState& state, std::string_view name, std::string_view args_json,
              Reply reply) {
  // The decoded arguments are a temporary that lasts until the inner dispatch has returned, which
  // is as long as a payload may refer to them.
  dispatch(state, name, read_command_args(args_json), std::move(reply));
}

std::string describe_command_table_json() {
  Json table = Json::array();
  for (const CommandRow& command : kTable) {
    Json row = Json::object();
    row["name"] = command.name;
    if (command.endpoint == nullptr) {
      row["request"] = nullptr;
    } else {
      row["request"] = {{"method", method_name(command.endpoint->method)},
                        {"path", described_path(command)},
                        {"label", command.endpoint->label}};
    }
    if (!command.payload) {
      row["payload"] = nullptr;
    } else {
      Json members = Json::array();
      for (const PayloadMember& member : *command.payload) {
        members.push_back({{"name", member.name},
                           {"type", member_type_name(member.type)},
                           {"required", member.required}});
      }
      row["payload"] = std::move(members);
      if (command.payload_optional) row["payloadOptional"] = true;
    }
    row["answer"] = command.answer;
    table.push_back(std::move(row));
  }
  return table.dump(2) + "\n";
}

std::string describe_command_table_markdown() {
  std::string text = "| Command | Request | Payload | The page receives |\n|---|---|---|---|\n";
  for (const CommandRow& command : kTable) {
    text += "| `" + std::string(command.name) + "` | ";
    text += command.endpoint == nullptr ? std::string("none")
                                        : std::string(method_name(command.endpoint->method)) +
                                              " `" + described_path(command) + "`";
    text += " | ";
    if (!command.payload) {
      text += "none";
    } else if (command.payload->empty()) {
      text += "{}";
    } else {
      if (command.payload_optional) text += "none, or ";
      std::string list;
      for (const PayloadMember& member : *command.payload) {
        if (!list.empty()) list += ", ";
        list += "`" + std::string(member.name) + "`";
        list += " " + std::string(member_type_name(member.type));
        if (!member.required) list += "?";
      }
      text += list;
    }
    text += " | " + std::string(command.answer) + " |\n";
  }
  return text;
}

}  // namespace tarnwick
