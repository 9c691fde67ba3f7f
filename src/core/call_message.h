// One command call as the page (or tarnwick-bridge) sends it: a JSON object with the
// command's name in `cmd` and its argument object in `args`. The message is read in one
// pass: the pass checks the whole text, picks out `cmd`, and builds the tree of `args`,
// noting on the way what a tree cannot keep (members given twice inside `payload`, and
// nesting beyond kMaxTreeDepth, where no tree is built).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json_text.h"

namespace tarnwick {

// A command's argument object.
struct CommandArgs {
  // `args` when it is an object; the empty object when it is missing, null or anything else.
  Json object = Json::object();
  // Members that occur more than once directly inside the `payload` object of `args`
  // (the last `payload` counts, as in the tree), in the order of their second occurrence.
  std::vector<std::string> repeated_in_payload;
  // `args` nests deeper than kMaxTreeDepth levels; `object` is then empty.
  bool too_deep = false;

  bool operator==(const CommandArgs&) const = default;
};

struct CallMessage {
  std::optional<std::string> command;  // `cmd` when it is a string
  CommandArgs args;
  // `id` when present and nested at most kMaxTreeDepth levels (tarnwick-bridge's lines).
  std::optional<Json> id;
};

struct MessageFault {
  enum class Kind { kNotJson, kNotObject };
  Kind kind;
  // kNotJson: the first fault in the text; kNotObject: what the document holds instead
  // ("sequence", "string \"x\"", as describe_json_value names it).
  std::string description;
};

// Reads `text` as one call. A member given twice counts with its last occurrence, as in a
// tree. Blanks and a byte-order mark around the document are allowed; a NUL byte never is.
std::variant<CallMessage, MessageFault> read_call_message(std::string_view text);

// Reads `args_json` as a bare argument object, by the same rules as `args` in a message;
// text that is not a JSON object gives the empty object.
CommandArgs read_command_args(std::string_view args_json);

}  // namespace tarnwick
