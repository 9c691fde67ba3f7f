// Bridge message decoding and reply envelopes.
#include "host_logic/bridge_protocol.h"

#include <nlohmann/json.hpp>

namespace tarnwick {

std::variant<BridgeCall, std::string> decode_bridge_message(std::string_view message) {
  // The parser ends its input at a NUL, so text after one would be dropped unseen.
  if (message.find('\0') != std::string_view::npos) {
    return std::string("invalid bridge message: not JSON");
  }
  const nlohmann::json parsed = nlohmann::json::parse(message, nullptr, false);
  if (parsed.is_discarded()) return std::string("invalid bridge message: not JSON");
  if (!parsed.is_object()) return std::string("invalid bridge message: not an object");
  const auto cmd = parsed.find("cmd");
  if (cmd == parsed.end() || !cmd->is_string()) {
    return std::string("invalid bridge message: cmd must be text");
  }
  BridgeCall call{cmd->get<std::string>(), "{}"};
  if (const auto args = parsed.find("args"); args != parsed.end() && args->is_object()) {
    call.args_json = args->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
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
