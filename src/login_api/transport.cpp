// The request cycle; see transport.h.
#include "login_api/transport.h"

#include "core/json_text.h"
#include "login_api/state.h"

namespace tarnwick {
namespace {

// Carries one exchange from request to reply. send_json stores what the judgement needs in the
// completion callback, judge_response turns the finished exchange into a value or a prefixed error
// text, and decode_any_json is a decoder that fits into it. send_ignoring_outcome skips the
// judgement.
std::string invalid_payload(std::string_view label, std::string_view description) {
  std::string text = "invalid ";
  text += label;
  text += " payload: ";
  text += description;
  return text;
}

std::string status_description(const HttpRequest& request, const HttpResult& result) {
  std::string text = "HTTP status ";
  // Comparing with 500 is enough because judge_response calls this only for 400 to 599: 404 with
  // reason "Not Found" reads "client error (404 Not Found)".
  text += result.status < 500 ? "client error (" : "server error (";
  text += std::to_string(result.status);
  if (!result.reason.empty()) text += " " + result.reason;
  text += ") for url (" + request.url + ")";
  return text;
}

}  // namespace

Outcome decode_any_json(std::string_view body) {
  // Trimmed first, so a body of blanks alone counts as empty.
  const std::string_view document = trim_json_blanks(body);
  if (document.empty()) return Outcome::error("the response body is empty");
  if (auto fault = check_json_document(document)) return Outcome::error(*std::move(fault));
  return Outcome::value(minify_json(document));
}

Outcome judge_response(const HttpRequest& request, const HttpResult& result, std::string_view label,
                       const BodyDecoder& decode) {
  if (!result.head_received) {
    return Outcome::error(std::string(kRequestFailed) + "error sending request for url (" +
                          method_name(request.method) + " " + request.url +
                          "): " + result.failure.value_or("no response"));
  }
  if (result.status >= 400 && result.status <= 599) {
    return Outcome::error(std::string(kResponseFailed) + status_description(request, result));
  }
  // The head had arrived, so the failure concerns the body. Testing the status first means a 500
  // with a broken body is still reported by its status.
  if (result.failure) {
    return Outcome::error(
        invalid_payload(label, "error reading the response body: " + *result.failure));
  }
  Outcome decoded = decode(result.body);
  if (!decoded.ok()) return Outcome::error(invalid_payload(label, decoded.error_text()));
  return decoded;
}

void send_json(LoginApiState& state, HttpRequest request, std::string label, BodyDecoder decode,
               Reply reply) {
  // The error texts name the method and the address; the body need not be kept twice.
  HttpRequest described{request.method, request.url, std::nullopt};
  // `request` is moved away here, so `described` has to be copied before this call. The callback
  // owns the label, decoder and reply because it can run after send_json has returned.
  state.client().send(std::move(request), [described = std::move(described),
                                           label = std::move(label), decode = std::move(decode),
                                           reply = std::move(reply)](const HttpResult& result) {
    reply(judge_response(described, result, label, decode));
  });
}

void send_ignoring_outcome(LoginApiState& state, HttpRequest request, std::function<void()> then) {
  state.client().send(std::move(request), [then = std::move(then)](const HttpResult&) { then(); });
}

}  // namespace tarnwick
