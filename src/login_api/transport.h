// The request cycle shared by every command that sends a request: send, judge the status, decode
// the body, and turn each failure into the text the page receives, in this order:
//   "rest request failed: "     no response head (unreachable, refused, time-out, bad url)
//   "rest response failed: "    status 400-599; the body is never read
//   "invalid <label> payload: " the body could not be read or decoded
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/outcome.h"
#include "login_api/rest_api.h"
#include "runtime/http_client.h"

namespace tarnwick {

class LoginApiState;

inline constexpr std::string_view kRequestFailed = "rest request failed: ";
inline constexpr std::string_view kResponseFailed = "rest response failed: ";

// Turns a readable body into the command's value (JSON text), or into a description of
// why it cannot (the caller adds the label prefix).
using BodyDecoder = std::function<Outcome(std::string_view body)>;

// Accepts exactly one JSON document of any kind and nesting, blanks around it allowed,
// and returns it as compact text: same value, member order and number spelling, no blanks
// outside strings. Builds no tree.
Outcome decode_any_json(std::string_view body);

// Pure judgement of a finished exchange: the value or the full error text.
Outcome judge_response(const HttpRequest& request, const HttpResult& result, std::string_view label,
                       const BodyDecoder& decode);

// Sends `request` through the state's client and replies with the judged outcome, on the
// I/O thread. Any thread.
void send_json(LoginApiState& state, HttpRequest request, std::string label, BodyDecoder decode,
               Reply reply);

// Sends `request` and calls `then` once it completed or failed, whatever the outcome; the
// answer is not examined. `then` runs on the I/O thread.
void send_ignoring_outcome(LoginApiState& state, HttpRequest request, std::function<void()> then);

}  // namespace tarnwick
