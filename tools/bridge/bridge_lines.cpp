// Reading request lines and writing answer lines; see bridge_lines.h.
#include "bridge_lines.h"

#include "core/json_text.h"

namespace tarnwick::bridge {

// Read in one pass, so `args` reaches the command table with what a tree cannot keep
// (repeated members, nesting past the bound) noted, as the page's messages do.
std::variant<RequestLine, std::string> read_request_line(std::string_view line,
                                                         std::size_t line_number) {
  const std::string fallback_id = std::to_string(line_number);
  auto read = read_call_message(line);
  if (auto* fault = std::get_if<MessageFault>(&read)) {
    const std::string why = fault->kind == MessageFault::Kind::kNotObject
                                ? "found " + fault->description
                                : fault->description;
    return answer_line(fallback_id, Outcome::error("the line is not a JSON object: " + why));
  }
  auto& message = std::get<CallMessage>(read);
  RequestLine result;
  result.id_json = message.id ? dump_compact(*message.id) : fallback_id;
  if (!message.command) {
    return answer_line(result.id_json, Outcome::error("the line has no \"cmd\" string"));
  }
  result.command = std::move(*message.command);
  result.args = std::move(message.args);
  return result;
}

std::string answer_line(std::string_view id_json, const Outcome& outcome) {
  std::string line = "{\"id\":";
  line += id_json;
  if (outcome.ok()) {
    line += ",\"ok\":";
    line += outcome.json();
  } else {
    line += ",\"err\":";
    line += quote_json(outcome.error_text());
  }
  line += '}';
  return line;
}

}  // namespace tarnwick::bridge
