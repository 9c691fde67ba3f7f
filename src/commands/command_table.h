// The command table: every command the page may call by name, one row each. A row names
// who carries the command out (its target: the service dispatcher below, the window host,
// the keyring or the opener) and who may call it. A service row also holds everything
// about its request: the request it sends (a row of the rest_api catalogue), the payload
// record it reads, how the path and body are made from it, how the answer is shaped for
// the page, and its runner. The host's routing (host_logic/command_route.h), the
// dispatcher, tarnwick-bridge (--describe), the page's command test, the native tests and
// the command list in docs/ARCHITECTURE.md all read this table; how many commands there
// are, of which kind, is only ever counted from it.
//
// Names. A command's name begins with its target's prefix (name_prefix in
// command_kinds.h): "login_" for the service's, "window_", "keyring_", and "plugin:opener|"
// for the opener. The page, a tarnwick-bridge line and every failure text ("Command <name>
// not found", "... not allowed by ACL") know a command by its name alone, so the prefix is
// what tells a reader who carries it out; the service's names are the ones the page was
// written against. The opener's prefix is more than a word: route_command refuses a name
// beginning "plugin:" that no row holds unless it is granted (app_config.h), so only a
// host facility's row may carry it. command_table_test holds every row to its prefix.
//
// Adding a command of any kind: HACKING.md, "Adding a command".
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

// True for the names of the service rows.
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
