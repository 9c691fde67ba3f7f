// The bridge command table: the 19 commands the page may call by name. One row per command
// holds everything about it: the request it sends (a row of the rest_api catalogue), the
// payload record it reads, how the path and body are made from it, and how the answer is
// shaped for the page. The dispatcher, tarnwick-bridge (--describe) and the command list in
// docs/ARCHITECTURE.md all read this table.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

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
  std::string_view name;
  // The request; null for a command answered without one.
  const Endpoint* endpoint = nullptr;
  // The `payload` record; nothing for a command that takes no input (its arguments are
  // ignored, whatever they hold).
  std::optional<PayloadShape> payload;
  // The member whose text ends the path as one percent-encoded segment; null for none.
  const PayloadMember* path_member = nullptr;
  // The request body; null for none.
  BodyMaker body = nullptr;
  // How a readable answer becomes the page's value.
  AnswerShaper shape_answer = nullptr;
  // What the page receives, in words (the docs print it).
  std::string_view answer;
  CommandRunner run = nullptr;
  // The `payload` argument may be left out altogether; the command then runs as with no
  // input.
  bool payload_optional = false;
};

// The table, in a fixed order.
std::span<const CommandRow> command_table();

// The row named `name`, or null.
const CommandRow* find_command(std::string_view name);

// True for the 19 names of the table.
bool is_bridge_command(std::string_view name);

// Runs command `name` with its arguments. `reply` receives exactly one outcome. It comes
// on the calling thread, before dispatch returns, for an unknown name ("Command <name> not
// found"), an argument error, a poisoned session flag and the commands that send no request;
// also for every command once the HTTP client has begun shutting down. Otherwise it comes
// later, on the client's I/O thread. Any thread may call this; the window host calls it on
// the UI thread, and its `reply` posts the answer back there.
void dispatch(LoginApiState& state, std::string_view name, const CommandArgs& args, Reply reply);
// The same with the argument object as JSON text ("{}" for none), read in one pass.
void dispatch(LoginApiState& state, std::string_view name, std::string_view args_json, Reply reply);

// The runner of every row that forwards one request: the path (with the payload's segment),
// the body, then the shared request cycle with the endpoint's label and the row's shaper.
void run_request(LoginApiState& state, const CommandRow& command, const Payload& payload,
                 Reply reply);

// The table as data: a JSON array with one object per command, {"name", "request" (null, or
// {"method", "path", "label"} where a path segment shows as {member}), "payload" (null, or
// [{"name", "type", "required"}]), "answer"}. Pretty-printed with two spaces, ending in a
// line break. tarnwick-bridge --describe prints it; ui/ipc/command-table.json is a copy.
std::string describe_command_table_json();

// The table as the Markdown table that docs/ARCHITECTURE.md shows.
std::string describe_command_table_markdown();

}  // namespace tarnwick
