// Bridge message decoding and reply envelopes.
#include "host_logic/bridge_protocol.h"

#include <nlohmann/json.hpp>

namespace tarnwick {

std::variant<BridgeCall, std::string> decode_bridge_message(std::string_view message) {
  auto read = read_call_message(message);
  if (auto* fault = std::get_if<MessageFault>(&read)) {
    return std::string(fault->kind == MessageFault::Kind::kNotJson
                           ? "invalid bridge message: not JSON"
                           : "invalid bridge message: not an object");
  }
  auto& call = std::get<CallMessage>(read);
  if (!call.command) return std::string("invalid bridge message: cmd must be text");
  return BridgeCall{std::move(*call.command), std::move(call.args)};
}

// A successful value is pasted in unchanged, so it must already be JSON: the value null gives
// {"ok":null}. Error text is plain, so it is dumped as a JSON string, which escapes quotes and
// control characters. Without the replace handler, dump() would throw on broken UTF-8.
std::string reply_envelope(const Outcome& outcome) {
  if (outcome.ok()) return "{\"ok\":" + outcome.json() + "}";
  return "{\"err\":" +
         nlohmann::json(outcome.error_text())
             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
         "}";
}

}  // namespace tarnwick
