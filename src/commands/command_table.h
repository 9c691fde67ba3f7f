// The command table: every command the page may call by name, one row each. A row names
// who carries the command out (the dispatcher below for the 19 service commands, the window
// host, the keyring or the opener) and who may call it. A service row also holds everything
// about its request: the request it sends (a row of the rest_api catalogue), the payload
// record it reads, how the path and body are made from it, and how the answer is shaped for
// the page. The host's routing (host_logic/command_route.h), the dispatcher,
// tarnwick-bridge (--describe), the page's command test and the command list in
// docs/ARCHITECTURE.md all read this table.
//
// Adding a command: add its row to the table in command_table.cpp (a service command with its
// endpoint in rest_api.h and its payload record in payloads.h; a host command with its
// operation in commands/command_kinds.h and the host's case for it), run scripts/command-table,
// and give the page a wrapper; command_table_test and the page's command-table.test.ts
// fail until the copies and the wrappers agree.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "commands/command_kinds.h"
#include "core/call_message.h"
#include "core/outcome.h"
#include "login_api/payloads.h"
#include "login_api/rest_api.h"

namespace tarnwick {

class LoginApiState;
struct CommandRow;

// Runs one command whose payload (if it takes one) has passed its checks. `payload` refers
// to the argument tree, which lives only until the runner returns.
using CommandRunner = void (*)(LoginApiState& state, const CommandRow& command,
                               const Payload& payload, Reply reply);
// The request body made from the payload, compact JSON.
using BodyMaker = std::string (*)(const Payload& payload);
// Turns the answer's body into the page's value, or describes why it cannot.
using AnswerShaper = Outcome (*)(std::string_view body);

struct CommandRow {
  std::string_view name{};
  CommandTarget target = CommandTarget::kService;
  CallerRule caller = CallerRule::kAnyPage;
  // What the page receives, in words (the docs print it).
  std::string_view answer{};

  // A window row: what the host does to the window.
  WindowCommand window{};
  // A keyring row: what the keyring does.
  KeyringCommand keyring{};
  // A host row that reads members of the argument object itself rather than a `payload`
  // (the opener); described here, read by the host's own decoder.
  std::optional<PayloadShape> arguments{};

  // A service row from here on.
  // The request; null for a command answered without one.
  const Endpoint* endpoint = nullptr;
  // The `payload` record; nothing for a command that takes no input (its arguments are
  // ignored, whatever they hold).
  std::optional<PayloadShape> payload{};
  // The command takes no input, and `payload` only tunes it: when the arguments have no
  // `payload`, or one that does not fit the record (null, not an object, a member of
  // another type or given twice), the command runs as with no input, never with an
  // argument error.
  bool payload_optional = false;
  // The member whose text ends the path as one percent-encoded segment; null for none.
  const PayloadMember* path_member = nullptr;
  // The request body; null for none.
  BodyMaker body = nullptr;
  // How a readable answer becomes the page's value.
  AnswerShaper shape_answer = nullptr;
  CommandRunner run = nullptr;
};

// The table, in a fixed order: the service rows, then the window, keyring and opener rows.
std::span<const CommandRow> command_table();

// The row named `name` (exactly), or null.
const CommandRow* find_command(std::string_view name);

// True for the 19 names of the service rows.
bool is_service_command(std::string_view name);

// Runs service command `name` with its arguments. `reply` receives exactly one outcome. It
// comes on the calling thread, before dispatch returns, for a name that is no service row
// ("Command <name> not found": the host runs the others), an argument error, a poisoned
// session flag and the commands that send no request; also for every command once the
// HTTP client has begun shutting down. Otherwise it comes later, on the client's I/O
// thread. Any thread may call this; the window host calls it on the UI thread, and its
// `reply` posts the answer back there.
void dispatch(LoginApiState& state, std::string_view name, const CommandArgs& args, Reply reply);
// The same with the argument object as JSON text ("{}" for none), read in one pass.
void dispatch(LoginApiState& state, std::string_view name, std::string_view args_json, Reply reply);

// The runner of every row that forwards one request: the path (with the payload's segment),
// the body, then the shared request cycle with the endpoint's label and the row's shaper.
void run_request(LoginApiState& state, const CommandRow& command, const Payload& payload,
                 Reply reply);

// The table as data: a JSON array with one object per command, {"name", "target"
// ("service", "window", "keyring", "opener"), "caller" ("any", or "app": window main with a
// page of the application origin), "request" (null, or {"method", "path", "label"} where a
// path segment shows as {member}), "payload" (null, or [{"name", "type", "required"}]),
// "payloadOptional" (only when true), "arguments" (only for a row that reads the argument
// object itself, members as in "payload"), "answer"}. Pretty-printed with two spaces, ending in a
// line break. tarnwick-bridge --describe prints it; ui/ipc/command-table.json is a copy.
std::string describe_command_table_json();

// The table as the Markdown table that docs/ARCHITECTURE.md shows.
std::string describe_command_table_markdown();

}  // namespace tarnwick
