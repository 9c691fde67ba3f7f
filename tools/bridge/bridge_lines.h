// tarnwick-bridge's line protocol. A request line is {"id": <any>, "cmd": "<name>",
// "args": {...}}; without an id the line's number (from 1) stands in. An answer line is
// {"id":<id>,"ok":<value>} or {"id":<id>,"err":"<text>"}. The line is read in one pass
// (core/call_message), like the page's messages. The id comes back as the same JSON value,
// compact; an id nested deeper than the tree bound is replaced by the line's number.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/call_message.h"
#include "core/outcome.h"

namespace tarnwick::bridge {

struct RequestLine {
  std::string id_json;  // compact JSON of the id
  std::string command;
  CommandArgs args;  // the empty object when absent or not an object
};

// A request, or the complete answer line to print for a line that is not one.
std::variant<RequestLine, std::string> read_request_line(std::string_view line,
                                                         std::size_t line_number);

// The compact answer line for `outcome`, without a line break.
std::string answer_line(std::string_view id_json, const Outcome& outcome);

}  // namespace tarnwick::bridge
