// Reading request lines and writing answer lines; see bridge_lines.h.
#include "bridge_lines.h"

#include "core/json_text.h"

namespace tarnwick::bridge {

namespace {

std::string not_an_object(std::string_view fallback_id, std::string_view why) {
  return answer_line(fallback_id,
                     Outcome::error("the line is not a JSON object: " + std::string(why)));
}

// What a valid document that is not an object holds, as error texts name it.
std::string describe_document(std::string_view document) {
  auto parsed = parse_json_bounded(document, kMaxTreeDepth);
  // Only an array can nest past the bound at the top.
  if (!std::holds_alternative<Json>(parsed)) return "sequence";
  return describe_json_value(std::get<Json>(parsed));
}

}  // namespace

// The line is checked once without a tree; the members are then cut out of its text, so
// `args` reaches the command table as written (repeated members and any nesting included).
std::variant<RequestLine, std::string> read_request_line(std::string_view line,
                                                         std::size_t line_number) {
  const std::string fallback_id = std::to_string(line_number);
  if (auto fault = check_json_document(line)) return not_an_object(fallback_id, *fault);
  const std::string_view document = trim_json_blanks(line);
  if (document.front() != '{') {
    return not_an_object(fallback_id, "found " + describe_document(document));
  }
  RequestLine result;
  const auto id = object_member_text(document, "id");
  result.id_json = id ? minify_json(*id) : fallback_id;
  const auto command = object_member_text(document, "cmd");
  auto name = command ? json_string_value(*command) : std::nullopt;
  if (!name) return answer_line(result.id_json, Outcome::error("the line has no \"cmd\" string"));
  result.command = std::move(*name);
  const auto args = object_member_text(document, "args");
  result.args_json = args ? minify_json(*args) : "{}";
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
