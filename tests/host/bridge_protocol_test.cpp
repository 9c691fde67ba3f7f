// Bridge messages from the injected script and the reply envelopes it unwraps.
#include "host_logic/bridge_protocol.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string_view>

namespace tarnwick {
namespace {

using Decoded = std::variant<BridgeCall, std::string>;

TEST(BridgeMessage, Decoding) {
  using namespace std::string_view_literals;
  struct {
    std::string_view message;
    Decoded expected;
  } const cases[] = {
      {R"({"cmd":"login_init","args":{}})", BridgeCall{"login_init", "{}"}},
      {R"({"cmd":"login_set_remember","args":{"payload":{"remember":true}}})",
       BridgeCall{"login_set_remember", R"({"payload":{"remember":true}})"}},
      {R"({"cmd":"login_init"})", BridgeCall{"login_init", "{}"}},
      {R"({"cmd":"login_init","args":null})", BridgeCall{"login_init", "{}"}},
      {R"({"cmd":"login_init","args":[1,2]})", BridgeCall{"login_init", "{}"}},
      {R"({"cmd":"login_init","args":"text"})", BridgeCall{"login_init", "{}"}},
      {R"({"cmd":"x","args":{"payload":{"name":"Вика"}}})",
       BridgeCall{"x", R"({"payload":{"name":"Вика"}})"}},
      {R"({"cmd":"","args":{}})", BridgeCall{"", "{}"}},
      // The arguments go on as written, so the command table sees a repeated member and
      // answers it; only blanks outside strings are dropped.
      {R"({"cmd":"login_set_remember","args":{"payload":{"remember":true,"remember":false}}})",
       BridgeCall{"login_set_remember", R"({"payload":{"remember":true,"remember":false}})"}},
      {"\xEF\xBB\xBF { \"\\u0063md\" : \"x\" , \"args\" : { \"a b\" : [ 1.0 , \" \" ] } } ",
       BridgeCall{"x", R"({"a b":[1.0," "]})"}},
      {R"({"cmd":"a","args":{"n":1},"cmd":"b","args":{"n":2}})", BridgeCall{"b", R"({"n":2})"}},
      {R"({"cmd":7,"args":{}})", "invalid bridge message: cmd must be text"},
      {R"({"args":{}})", "invalid bridge message: cmd must be text"},
      {R"(["login_init"])", "invalid bridge message: not an object"},
      {R"({"cmd":"login_init",)", "invalid bridge message: not JSON"},
      {"", "invalid bridge message: not JSON"},
      // A NUL never belongs in JSON text; the parser would stop at it and take what came
      // before as the whole message.
      {"{\"cmd\":\"login_init\"}\0junk"sv, "invalid bridge message: not JSON"},
      {"{\"cmd\":\"login_init\"}\0"sv, "invalid bridge message: not JSON"},
      {"\0"sv, "invalid bridge message: not JSON"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(decode_bridge_message(row.message), row.expected) << row.message;
  }
}

TEST(BridgeMessage, ArgumentsSurviveAsTheSameJsonValue) {
  const char* message =
      R"({"cmd":"login_save_server_settings","args":{"payload":{"serverUuid":"s-1",)"
      R"("settings":{"memory":4096,"flags":["-Xmx"],"ratio":0.5,"none":null}}}})";
  const auto call = std::get<BridgeCall>(decode_bridge_message(message));
  EXPECT_EQ(nlohmann::json::parse(call.args_json), nlohmann::json::parse(message)["args"]);
}

TEST(ReplyEnvelope, ValueOrText) {
  struct {
    Outcome outcome;
    const char* envelope;
  } const cases[] = {
      {Outcome::value("null"), R"({"ok":null})"},
      {Outcome::value(R"({"apiBaseUrl":"http://127.0.0.1:8080/api"})"),
       R"({"ok":{"apiBaseUrl":"http://127.0.0.1:8080/api"}})"},
      {Outcome::value("[1,\"два\"]"), R"({"ok":[1,"два"]})"},
      {Outcome::error("Command nope not found"), R"({"err":"Command nope not found"})"},
      {Outcome::error("quote \" and \\ and\nnewline"), R"({"err":"quote \" and \\ and\nnewline"})"},
      {Outcome::error("bad \xff byte"), "{\"err\":\"bad \xef\xbf\xbd byte\"}"},
  };
  for (const auto& row : cases) {
    const std::string envelope = reply_envelope(row.outcome);
    EXPECT_EQ(envelope, row.envelope);
    EXPECT_TRUE(nlohmann::json::accept(envelope)) << envelope;
  }
}

}  // namespace
}  // namespace tarnwick
