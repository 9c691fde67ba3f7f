// Bridge message decoding and reply envelopes.
#include "host_logic/bridge_protocol.h"

#include <nlohmann/json.hpp>

#include "core/json_text.h"

namespace tarnwick {

// Checked once without a tree; the members are then cut out of the text, so the arguments
// reach the command table as written, repeated members included.
std::variant<BridgeCall, std::string> decode_bridge_message(std::string_view message) {
  if (check_json_document(message)) return std::string("invalid bridge message: not JSON");
  const std::string_view document = trim_json_blanks(message);
  if (document.front() != '{') return std::string("invalid bridge message: not an object");
  const auto cmd = object_member_text(document, "cmd");
  auto name = cmd ? json_string_value(*cmd) : std::nullopt;
  if (!name) return std::string("invalid bridge message: cmd must be text");
  BridgeCall call{std::move(*name), "{}"};
  if (const auto args = object_member_text(document, "args"); args && args->front() == '{') {
    call.args_json = minify_json(*args);
  }
  return call;
}

std::string reply_envelope(const Outcome& outcome) {
  if (outcome.ok()) return "{\"ok\":" + outcome.json() + "}";
  return "{\"err\":" +
         nlohmann::json(outcome.error_text())
             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
         "}";
}

}  // namespace tarnwick
