// The command table and the dispatcher; see command_table.h.
#include "commands/command_table.h"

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
  return try_authorize_body(p.optional_text(members::kRefreshToken));
}
std::string launch_body_of(const Payload& p) {
  return launch_body(p.text(members::kServerUuid), p.optional_text(members::kPlayerProfileId),
                     p.optional_text(members::kPlayerProfileName));
}
std::string runtime_settings_body_of(const Payload& p) {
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
  std::optional<std::string> segment;
  if (command.path_member != nullptr) segment = payload.text(*command.path_member);
  std::optional<std::string> body;
  if (command.body != nullptr) body = command.body(payload);
  send_json(state, make_request(state, *command.endpoint, std::move(body), segment),
            std::string(command.endpoint->label), std::move(decode), std::move(reply));
}

// With a text `logsHeld` (the page's polls), the answer goes through the launch log relay,
// which checks it as the pass-through does and keeps only the log entries the page does not
// hold yet. Without one the answer is the pass-through's.
void run_launch_state(LoginApiState& state, const CommandRow& command, const Payload& payload,
                      Reply reply) {
  std::optional<std::string> held = payload.optional_text(members::kLogsHeld);
  if (!held) {
    run_request(state, command, payload, std::move(reply));
    return;
  }
  BodyDecoder relayed = [&relay = state.launch_log(),
                         held = *std::move(held)](std::string_view body) {
    return relay.relay(body, held.empty() ? std::nullopt : std::optional<std::string_view>(held));
  };
  send_row_request(state, command, payload, std::move(relayed), std::move(reply));
}

// A service row that forwards one request and passes the answer through: `row` names the
// command, its endpoint and what it reads; the pass-through shaper, runner and words are
// the same for all.
constexpr CommandRow forwarder(CommandRow row) {
  row.shape_answer = decode_any_json;
  row.run = run_request;
  row.answer = kAnswerUnchanged;
  return row;
}

// The opener's arguments (members of the argument object itself, as the host's opener
// facility takes them); host_logic/opener_request.h reads them.
constexpr std::array kOpenUrlArguments{
    PayloadMember{"url", MemberType::kText, true},
    PayloadMember{"with", MemberType::kText, false},
};

// Sized by its rows: nothing else here counts them.
const CommandRow kTable[] = {
    {.name = "login_init",
     .answer = "{apiBaseUrl}: the base address; no request",
     .run = run_login_init},
    {.name = "login_get_methods",
     .answer = "the methods, each checked and cut to name, displayName, visible, features, details",
     .endpoint = &endpoints::kAuthMethods,
     .shape_answer = decode_auth_methods,
     .run = run_request},
    {.name = "login_select_method",
     .answer = "{methodName} echoed, whatever the service answers; stores the selection",
     .endpoint = &endpoints::kSelectMethod,
     .payload = kSelectMethodPayload,
     .run = run_select_method},
    {.name = "login_set_remember",
     .answer = "{remember} echoed; stores the flag; no request",
     .payload = kRememberPayload,
     .run = run_set_remember},
    forwarder({.name = "login_user_exit", .endpoint = &endpoints::kUserExit}),
    forwarder({.name = "login_try_authorize",
               .endpoint = &endpoints::kTryAuthorize,
               .payload = kTryAuthorizePayload,
               .body = try_authorize_body_of}),
    {.name = "login_authorize",
     .answer = "the service's answer, unchanged; without methodName the stored selection is sent",
     .endpoint = &endpoints::kAuthorize,
     .payload = kAuthorizePayload,
     .shape_answer = decode_any_json,
     .run = run_authorize},
    forwarder({.name = "login_get_profiles_by_uuid",
               .endpoint = &endpoints::kProfilesByUuid,
               .payload = kUserUuidPayload,
               .path_member = &members::kUserUuid}),
    forwarder(
        {.name = "login_get_current_user_profiles", .endpoint = &endpoints::kCurrentUserProfiles}),
    forwarder({.name = "login_fetch_profiles", .endpoint = &endpoints::kProfiles}),
    forwarder({.name = "login_fetch_servers", .endpoint = &endpoints::kServers}),
    forwarder({.name = "login_get_server_by_uuid",
               .endpoint = &endpoints::kServerByUuid,
               .payload = kServerUuidPayload,
               .path_member = &members::kServerUuid}),
    forwarder({.name = "login_get_server_settings",
               .endpoint = &endpoints::kServerSettings,
               .payload = kServerUuidPayload,
               .path_member = &members::kServerUuid}),
    forwarder({.name = "login_save_server_settings",
               .endpoint = &endpoints::kSaveServerSettings,
               .payload = kSaveServerSettingsPayload,
               .path_member = &members::kServerUuid,
               .body = server_settings_body_of}),
    forwarder({.name = "login_launch_minecraft",
               .endpoint = &endpoints::kLaunch,
               .payload = kLaunchPayload,
               .body = launch_body_of}),
    {.name = "login_get_launch_state",
     .answer = "the service's answer, unchanged; with logsHeld (\"\" or the logsVersion held), "
               "{state, logsVersion, logsAppend}: with logsAppend, state.logs holds only the "
               "entries after those of logsHeld",
     .endpoint = &endpoints::kLaunchState,
     .payload = kLaunchStatePayload,
     .payload_optional = true,
     .shape_answer = decode_any_json,
     .run = run_launch_state},
    forwarder({.name = "login_terminate_launch", .endpoint = &endpoints::kLaunchTerminate}),
    forwarder({.name = "login_get_runtime_settings", .endpoint = &endpoints::kRuntimeSettings}),
    forwarder({.name = "login_save_runtime_settings",
               .endpoint = &endpoints::kSaveRuntimeSettings,
               .payload = kRuntimeSettingsPayload,
               .body = runtime_settings_body_of}),
    // The title bar's: the program's own, so any page may send them.
    {.name = "window_minimize",
     .target = CommandTarget::kWindow,
     .answer = "null; the window is minimised",
     .window = WindowCommand::kMinimize},
    {.name = "window_close",
     .target = CommandTarget::kWindow,
     .answer = "null, at once; the close request follows as the system's close would (the "
               "first starts the exit work)",
     .window = WindowCommand::kClose},
    {.name = "window_start_dragging",
     .target = CommandTarget::kWindow,
     .answer = "null; while the primary button is held the system moves the window",
     .window = WindowCommand::kStartDragging},
    // The key that seals the remembered password: only for the application's own page.
    {.name = "keyring_load_vault_key",
     .target = CommandTarget::kKeyring,
     .caller = CallerRule::kAppPage,
     .answer = "{vaultKey}: the key kept for this data folder, or null",
     .keyring = KeyringCommand::kLoadVaultKey},
    {.name = "keyring_create_vault_key",
     .target = CommandTarget::kKeyring,
     .caller = CallerRule::kAppPage,
     .answer = "{vaultKey}: a fresh key, now kept in place of any earlier one",
     .keyring = KeyringCommand::kCreateVaultKey},
    {.name = "keyring_forget_vault_key",
     .target = CommandTarget::kKeyring,
     .caller = CallerRule::kAppPage,
     .answer = "null; no key is kept any more",
     .keyring = KeyringCommand::kForgetVaultKey},
    {.name = "plugin:opener|open_url",
     .target = CommandTarget::kOpener,
     .caller = CallerRule::kAppPage,
     .answer = "null; the address opens with the system's handler (or the named browser); "
               "outside mailto:, tel:, http:, https:, or with another program, \"Not allowed "
               "to open url …\"",
     .arguments = kOpenUrlArguments},
};

void run_row(LoginApiState& state, const CommandRow& command, const CommandArgs& args,
             Reply reply) {
  if (!command.payload) {
    command.run(state, command, Payload(), std::move(reply));
    return;
  }
  auto decoded = decode_payload(command.name, *command.payload, args);
  if (!decoded) {
    // A command without input ignores its arguments; one that does not fit the record
    // only leaves it without input.
    if (command.payload_optional) {
      command.run(state, command, Payload(), std::move(reply));
    } else {
      reply(Outcome::error(decoded.error()));
    }
    return;
  }
  command.run(state, command, *decoded, std::move(reply));
}

// "/servers/by-uuid/{serverUuid}": the path as the description shows it.
std::string described_path(const CommandRow& command) {
  std::string path(command.endpoint->path);
  if (command.path_member != nullptr) path += "{" + std::string(command.path_member->name) + "}";
  return path;
}

}  // namespace

std::span<const CommandRow> command_table() {
  return kTable;
}

const CommandRow* find_command(std::string_view name) {
  for (const CommandRow& command : kTable) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

bool is_service_command(std::string_view name) {
  const CommandRow* command = find_command(name);
  return command != nullptr && command->target == CommandTarget::kService;
}

void run_request(LoginApiState& state, const CommandRow& command, const Payload& payload,
                 Reply reply) {
  send_row_request(state, command, payload, command.shape_answer, std::move(reply));
}

void dispatch(LoginApiState& state, std::string_view name, const CommandArgs& args, Reply reply) {
  const CommandRow* command = find_command(name);
  if (command == nullptr || command->target != CommandTarget::kService) {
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
  dispatch(state, name, read_command_args(args_json), std::move(reply));
}

std::string describe_command_table_json() {
  const auto described_members = [](PayloadShape shape) {
    Json members = Json::array();
    for (const PayloadMember& member : shape) {
      members.push_back({{"name", member.name},
                         {"type", member_type_name(member.type)},
                         {"required", member.required}});
    }
    return members;
  };
  Json table = Json::array();
  for (const CommandRow& command : kTable) {
    Json row = Json::object();
    row["name"] = command.name;
    row["target"] = target_name(command.target);
    row["caller"] = caller_rule_name(command.caller);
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
      row["payload"] = described_members(*command.payload);
      if (command.payload_optional) row["payloadOptional"] = true;
    }
    if (command.arguments) row["arguments"] = described_members(*command.arguments);
    row["answer"] = command.answer;
    table.push_back(std::move(row));
  }
  return table.dump(2) + "\n";
}

std::string describe_command_table_markdown() {
  const auto listed_members = [](PayloadShape shape) {
    std::string list;
    for (const PayloadMember& member : shape) {
      if (!list.empty()) list += ", ";
      list += "`" + std::string(member.name) + "`";
      list += " " + std::string(member_type_name(member.type));
      if (!member.required) list += "?";
    }
    return list;
  };
  std::string text =
      "| Command | Target | Caller | Request | Payload | The page receives |\n"
      "|---|---|---|---|---|---|\n";
  for (const CommandRow& command : kTable) {
    // A "|" in a name would end the cell; escaped, the table shows it.
    std::string name;
    for (const char c : command.name) {
      if (c == '|') name += '\\';
      name += c;
    }
    text += "| `" + name + "` | " + std::string(target_name(command.target)) + " | ";
    text += command.caller == CallerRule::kAppPage ? "`main`, app origin" : "any";
    text += " | ";
    text += command.endpoint == nullptr ? std::string("none")
                                        : std::string(method_name(command.endpoint->method)) +
                                              " `" + described_path(command) + "`";
    text += " | ";
    if (command.arguments) {
      text += "arguments " + listed_members(*command.arguments);
    } else if (!command.payload) {
      text += "none";
    } else if (command.payload->empty()) {
      text += "{}";
    } else {
      if (command.payload_optional) text += "none, or ";
      text += listed_members(*command.payload);
    }
    text += " | " + std::string(command.answer) + " |\n";
  }
  return text;
}

}  // namespace tarnwick
