// Judging a finished exchange and decoding the sign-in method list, without a network.
#include <gtest/gtest.h>

#include "login_api/auth.h"
#include "login_api/transport.h"

namespace tarnwick {
namespace {

// Feeds hand-built exchange results to `judge_response` and raw bodies to `decode_auth_methods`,
// so no server is needed. Both return an `Outcome`, which the helpers flatten into one string,
// "ok:" plus the JSON or "err:" plus the message, so a table row compares verdict and wording
// together. This fixed request supplies the method and address that the failure messages quote, so
// changing it means changing the expected texts too.
const HttpRequest kRequest{HttpMethod::kGet, "http://127.0.0.1:9/api/servers", std::nullopt};

// Stands for an exchange whose status line arrived. `failure` stays unset here; a test assigns it
// afterwards to model a transfer that broke off after the head.
HttpResult answered(long status, std::string body, std::string reason = "") {
  HttpResult result;
  result.head_received = true;
  result.status = status;
  result.reason = std::move(reason);
  result.body = std::move(body);
  return result;
}

// The label "servers" passed here is what appears in "invalid servers payload:". `decode_any_json`
// asks for no particular shape, so even `null` or `7` passes.
std::string judged(const HttpResult& result) {
  const Outcome outcome = judge_response(kRequest, result, "servers", decode_any_json);
  return outcome.ok() ? "ok:" + outcome.json() : "err:" + outcome.error_text();
}

// The rows fix the order of the checks: a missing head first, then the status, then a broken
// transfer, then an empty body, and the decoder last. The status rows pin the edges of the error
// range: 399 and 600 go on to the decoder, while 404 and 599 are refused.
TEST(JudgeResponse, EachStageFailsWithItsOwnPrefix) {
  HttpResult no_head;
  no_head.failure = "Connection refused";
  // `[1,` would not parse either, but the expected text carries the timeout, so a broken transfer
  // has to be reported before decoding is tried.
  HttpResult body_cut = answered(200, "[1,");
  body_cut.failure = "Operation timed out after 300 milliseconds";
  // Carries both a 500 and a transfer failure. The status must win, and "Failed writing header"
  // must not show in the message.
  HttpResult rejected_and_cut = answered(500, "", "Internal Server Error");
  rejected_and_cut.failure = "Failed writing header";

  const struct {
    HttpResult result;
    std::string expected;
  } cases[] = {
      {no_head,
       "err:rest request failed: error sending request for url (GET "
       "http://127.0.0.1:9/api/servers): Connection refused"},
      {answered(404, R"({"error":"nope"})", "Not Found"),
       "err:rest response failed: HTTP status client error (404 Not Found) for url "
       "(http://127.0.0.1:9/api/servers)"},
      {rejected_and_cut,
       "err:rest response failed: HTTP status server error (500 Internal Server Error) for "
       "url (http://127.0.0.1:9/api/servers)"},
      {answered(599, ""),
       "err:rest response failed: HTTP status server error (599) for url "
       "(http://127.0.0.1:9/api/servers)"},
      {body_cut,
       "err:invalid servers payload: error reading the response body: Operation timed out "
       "after 300 milliseconds"},
      {answered(200, ""), "err:invalid servers payload: the response body is empty"},
      {answered(204, " \r\n"), "err:invalid servers payload: the response body is empty"},
      {answered(200, " [1, 2] \n"), "ok:[1,2]"},
      {answered(200, "\xEF\xBB\xBF[1]"), "ok:[1]"},
      // A mark after blanks is no body's first bytes; it would reach the page in the value.
      {answered(200, "\r\n\xEF\xBB\xBF[1]"),
       "err:invalid servers payload: byte-order mark inside the text"},
      {answered(399, "null"), "ok:null"},
      {answered(302, "\"moved\""), "ok:\"moved\""},
      {answered(600, "7"), "ok:7"},
  };
  for (const auto& c : cases) EXPECT_EQ(judged(c.result), c.expected);
}

// `rfind` with position 0 can match only at the start, so this pins the prefix and leaves the
// parser's own wording open.
TEST(JudgeResponse, TrailingTextAfterTheDocumentIsAPayloadError) {
  const std::string result = judged(answered(200, "{\"a\":1} trailing"));
  EXPECT_EQ(result.rfind("err:invalid servers payload: ", 0), 0u) << result;
}

// The decoder is called directly, so its errors come without the "invalid ... payload:" prefix
// that `judge_response` puts before a decoding error.
std::string methods(std::string body) {
  const Outcome outcome = decode_auth_methods(body);
  return outcome.ok() ? "ok:" + outcome.json() : "err:" + outcome.error_text();
}

// A valid element is written out afresh: unknown members such as `extra` are dropped and the five
// kept ones come out in a fixed order, whatever order they arrived in. `details` may hold any of
// the values tried, `null` included, but must be present. Errors count elements from 0, so a bad
// second element is "element 1".
TEST(AuthMethods, EveryElementNeedsItsFiveMembersOfTheRightType) {
  // Already compact and in output order, so it must come back byte for byte, with the Cyrillic
  // text left unescaped.
  const std::string good =
      R"({"name":"pw","displayName":"Пароль","visible":false,"features":["a"],"details":{"k":[1]}})";
  const struct {
    std::string body;
    std::string expected;
  } cases[] = {
      {"[]", "ok:[]"},
      {"[" + good + "]", "ok:[" + good + "]"},
      {R"([{"extra":1,"details":null,"features":[],"visible":true,"displayName":"D","name":"n"}])",
       R"(ok:[{"name":"n","displayName":"D","visible":true,"features":[],"details":null}])"},
      {R"({"methods":[]})", "err:invalid type: map, expected a sequence of methods"},
      {R"([{"name":"n","displayName":"D","visible":true,"features":[]}])",
       "err:element 0: missing field `details`"},
      {"[" + good + R"(,{"name":"n","displayName":"D","features":[],"details":1}])",
       "err:element 1: missing field `visible`"},
      {R"([{"name":"n","displayName":"D","visible":"yes","features":[],"details":1}])",
       "err:element 0: invalid type: string \"yes\", expected a boolean for field `visible`"},
      {R"([{"name":1,"displayName":"D","visible":true,"features":[],"details":1}])",
       "err:element 0: invalid type: integer `1`, expected a string for field `name`"},
      {R"([{"name":"n","displayName":"D","visible":true,"features":[2],"details":1}])",
       "err:element 0: invalid type: integer `2`, expected a string for field `features`"},
      {R"([{"name":"n","displayName":"D","visible":true,"features":"a","details":1}])",
       "err:element 0: invalid type: string \"a\", expected a sequence of strings for field "
       "`features`"},
      {"[7]", "err:element 0: invalid type: integer `7`, expected a map"},
      {"", "err:the response body is empty"},
  };
  for (const auto& c : cases) EXPECT_EQ(methods(c.body), c.expected) << c.body;
}

// The brackets balance, so depth is the only thing wrong with this body. A parser that recursed
// once per level could run out of stack at 100000 levels; the expected answer is an ordinary error
// at the 512 bound.
TEST(AuthMethods, HostileNestingInDetailsIsRejectedNotRecursedInto) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string body =
      R"([{"name":"n","displayName":"D","visible":true,"features":[],"details":)" + deep + "}]";
  EXPECT_EQ(methods(body), "err:nesting deeper than 512 levels");
}

}  // namespace
}  // namespace tarnwick
