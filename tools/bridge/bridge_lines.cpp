// Reading request lines and writing answer lines; see bridge_lines.h.
#include "bridge_lines.h"

#include "core/json_text.h"

namespace tarnwick::bridge {

std::variant<RequestLine, std::string> read_request_line(std::string_view line,
                                                         std::size_t line_number) {
  const std::string fallback_id = std::to_string(line_number);
  auto parsed = parse_json_bounded(line, kMaxTreeDepth);
  if (auto* fault = std::get_if<std::string>(&parsed)) {
    return answer_line(fallback_id, Outcome::error("the line is not a JSON object: " + *fault));
  }
  const Json& request = std::get<Json>(parsed);
  if (!request.is_object()) {
    return answer_line(fallback_id, Outcome::error("the line is not a JSON object: found " +
                                                   describe_json_value(request)));
  }
  RequestLine result;
  const auto id = request.find("id");
  result.id_json = id == request.end() ? fallback_id : dump_compact(*id);
  const auto command = request.find("cmd");
  if (command == request.end() || !command->is_string()) {
    return answer_line(result.id_json, Outcome::error("the line has no \"cmd\" string"));
  }
  result.command = command->get<std::string>();
  const auto args = request.find("args");
  result.args_json = args == request.end() ? "{}" : dump_compact(*args);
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
