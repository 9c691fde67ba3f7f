// Page channel messages from the injected script and the reply envelopes it unwraps.
#include "host_logic/page_message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "result_printing.h"

namespace tarnwick {
namespace {

using Decoded = Result<PageCall>;

// The arguments the reader should give for `text`, built by an ordinary parse.
CommandArgs args(std::string_view text, std::vector<std::string> repeated = {}) {
  return CommandArgs{Json::parse(text), std::move(repeated), false};
}

PageCall call(std::string name, std::string_view args_text = "{}",
              std::vector<std::string> repeated = {}) {
  return PageCall{std::move(name), args(args_text, std::move(repeated))};
}

TEST(PageMessage, Decoding) {
  using namespace std::string_view_literals;
  struct {
    std::string_view message;
    Decoded expected;
  } const cases[] = {
      {R"({"cmd":"login_init","args":{}})", call("login_init")},
      {R"({"cmd":"login_set_remember","args":{"payload":{"remember":true}}})",
       call("login_set_remember", R"({"payload":{"remember":true}})")},
      {R"({"cmd":"login_init"})", call("login_init")},
      {R"({"cmd":"login_init","args":null})", call("login_init")},
      {R"({"cmd":"login_init","args":[1,2]})", call("login_init")},
      {R"({"cmd":"login_init","args":"text"})", call("login_init")},
      {R"({"cmd":"x","args":{"payload":{"name":"Вика"}}})",
       call("x", R"({"payload":{"name":"Вика"}})")},
      {R"({"cmd":"","args":{}})", call("")},
      // A member repeated inside `payload` is noted for the command table to refuse; the
      // tree keeps the last value, as a parse does. Elsewhere a repeat is no concern.
      {R"({"cmd":"login_set_remember","args":{"payload":{"remember":true,"remember":false}}})",
       call("login_set_remember", R"({"payload":{"remember":false}})", {"remember"})},
      {R"({"cmd":"c","args":{"x":1,"x":2,"payload":{"n":{"a":1,"a":2}}}})",
       call("c", R"({"x":2,"payload":{"n":{"a":2}}})")},
      {R"({"cmd":"c","args":{"payload":{"a":1,"a":2},"payload":{"a":3}}})",
       call("c", R"({"payload":{"a":3}})")},
      {"\xEF\xBB\xBF { \"\\u0063md\" : \"x\" , \"args\" : { \"a b\" : [ 1.0 , \" \" ] } } ",
       call("x", R"({"a b":[1.0," "]})")},
      {R"({"cmd":"a","args":{"n":1},"cmd":"b","args":{"n":2}})", call("b", R"({"n":2})")},
      {R"({"cmd":7,"args":{}})", Error{"invalid page message: cmd must be text"}},
      {R"({"args":{}})", Error{"invalid page message: cmd must be text"}},
      {R"(["login_init"])", Error{"invalid page message: not an object"}},
      {R"({"cmd":"login_init",)", Error{"invalid page message: not JSON"}},
      {"", Error{"invalid page message: not JSON"}},
      // A NUL never belongs in JSON text; the parser would stop at it and take what came
      // before as the whole message.
      {"{\"cmd\":\"login_init\"}\0junk"sv, Error{"invalid page message: not JSON"}},
      {"{\"cmd\":\"login_init\"}\0"sv, Error{"invalid page message: not JSON"}},
      {"\0"sv, Error{"invalid page message: not JSON"}},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(decode_page_message(row.message), row.expected) << row.message;
  }
}

TEST(PageMessage, ArgumentsSurviveAsTheSameJsonValue) {
  const char* message =
      R"({"cmd":"login_save_server_settings","args":{"payload":{"serverUuid":"s-1",)"
      R"("settings":{"memory":4096,"flags":["-Xmx"],"ratio":0.5,"none":null}}}})";
  const auto decoded = *decode_page_message(message);
  EXPECT_EQ(decoded.args.object, Json::parse(message)["args"]);
  EXPECT_EQ(dump_compact(decoded.args.object["payload"]["settings"]),
            R"({"memory":4096,"flags":["-Xmx"],"ratio":0.5,"none":null})");
}

TEST(PageMessage, OnlyTheArgumentsNestingIsBounded) {
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  const auto deep_args = *decode_page_message(R"({"cmd":"c","args":{"payload":)" + deep + "}}");
  EXPECT_TRUE(deep_args.args.too_deep);
  EXPECT_EQ(deep_args.args.object, Json::object());
  // Nesting elsewhere in the message is no concern of the command table.
  const auto deep_elsewhere = *decode_page_message(R"({"cmd":"c","x":)" + deep + R"(,"args":{}})");
  EXPECT_EQ(deep_elsewhere, call("c"));
  // Arguments that are not an object are no arguments, however deep.
  const auto deep_array = *decode_page_message(R"({"cmd":"c","args":)" + deep + "}");
  EXPECT_EQ(deep_array, call("c"));
  // 512 levels of arguments (the object and 511 arrays) are still read; 513 are not.
  const auto nested = [](std::size_t arrays) {
    return R"({"payload":)" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
  };
  const auto at_bound = *decode_page_message(R"({"cmd":"c","args":)" + nested(511) + "}");
  EXPECT_FALSE(at_bound.args.too_deep);
  EXPECT_EQ(at_bound.args.object, Json::parse(nested(511)));
  const auto past_bound = *decode_page_message(R"({"cmd":"c","args":)" + nested(512) + "}");
  EXPECT_TRUE(past_bound.args.too_deep);
}

TEST(RelayedCall, IdAndMessage) {
  struct {
    std::string_view text;
    std::optional<std::uint64_t> id;  // nullopt: not a relayed call
    std::string_view message;
  } const cases[] = {
      {"1:{\"cmd\":\"login_init\"}", 1, "{\"cmd\":\"login_init\"}"},
      {"42:", 42, ""},
      {"007:x:y", 7, "x:y"},
      {"999999999999999:m", 999999999999999, "m"},
      {"1000000000000000:m", std::nullopt, ""},  // 16 digits: past what script holds exactly
      {":m", std::nullopt, ""},
      {"-1:m", std::nullopt, ""},
      {"1a:m", std::nullopt, ""},
      {" 1:m", std::nullopt, ""},
      {"{\"cmd\":\"login_init\"}", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const auto& row : cases) {
    const auto call = read_relayed_call(row.text);
    ASSERT_EQ(call.has_value(), row.id.has_value()) << row.text;
    if (!call) continue;
    EXPECT_EQ(call->id, *row.id) << row.text;
    EXPECT_EQ(call->message, row.message) << row.text;
  }
  EXPECT_EQ(relayed_answer(12, "{\"ok\":null}"), "12:{\"ok\":null}");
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

TEST(ReplyText, EscapedToAsciiWhenThatIsShorterForThePage) {
  using namespace std::string_view_literals;
  const std::string ascii_log = R"({"ok":{"logs":[")" + std::string(40, 'x') + R"("]}})";
  struct {
    std::string json;
    std::string text;
  } const cases[] = {
      {R"({"ok":null})", R"({"ok":null})"},
      // A few non-ASCII characters in a long ASCII text: escaped.
      {R"({"ok":"Загрузка сектора: 1234567890 1234567890 1234567890 1234567890 12345"})",
       R"({"ok":"\u0417\u0430\u0433\u0440\u0443\u0437\u043a\u0430 \u0441\u0435\u043a\u0442\u043e\u0440\u0430: 1234567890 1234567890 1234567890 1234567890 12345"})"},
      {R"({"ok":"é and then a long run of ASCII"})",
       R"({"ok":"\u00e9 and then a long run of ASCII"})"},
      // Beyond the basic plane: a surrogate pair.
      {R"({"ok":"😀 then a long run of ASCII to pay for it"})",
       R"({"ok":"\ud83d\ude00 then a long run of ASCII to pay for it"})"},
      {R"({"ok":"€ then a long run of ASCII"})", R"({"ok":"\u20ac then a long run of ASCII"})"},
      // Mostly non-ASCII: the escapes would be longer, so the text stays.
      {R"({"ok":"Загрузка"})", R"({"ok":"Загрузка"})"},
      {R"({"err":"Сбой"})", R"({"err":"Сбой"})"},
      // Broken UTF-8 is left as it is (the envelope never holds any).
      {std::string("{\"ok\":\"\xff plus a long run of ASCII text\"}"),
       std::string("{\"ok\":\"\xff plus a long run of ASCII text\"}")},
      {std::string("{\"ok\":\"\xd0 plus a long run of ASCII text\"}"),
       std::string("{\"ok\":\"\xd0 plus a long run of ASCII text\"}")},
      {ascii_log, ascii_log},
  };
  for (const auto& row : cases) {
    const std::string text = ascii_if_smaller(row.json);
    EXPECT_EQ(text, row.text) << row.json;
    if (nlohmann::json::accept(row.json)) {
      EXPECT_EQ(nlohmann::json::parse(text), nlohmann::json::parse(row.json)) << row.json;
    }
  }
}

}  // namespace
}  // namespace tarnwick
