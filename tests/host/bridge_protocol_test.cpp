// Bridge messages from the injected script and the reply envelopes it unwraps.
#include "host_logic/bridge_protocol.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string_view>

namespace tarnwick {
namespace {

using Decoded = std::variant<BridgeCall, std::string>;

// Checks the text exchanged between a page and the host in both directions. Inbound,
// decode_bridge_message turns a message into a command name plus argument text, or into an error
// text. Outbound, reply_envelope wraps an outcome under ok or err, and ascii_if_smaller may then
// respell the envelope with escapes. The tables compare exact strings, so error wording and
// spacing are part of what is fixed here. Where spelling may differ, the tests compare parsed JSON
// values instead.
TEST(BridgeMessage, Decoding) {
  using namespace std::string_view_literals;
  // Arguments that are missing, null, an array or a string all become {}, while a cmd that is not
  // text is an error; an empty cmd passes. When cmd and args are repeated, the last of each wins,
  // so the row with a and b gives b with {"n":2}. In the row with the byte order mark, the escaped
  // key is read as cmd, and 1.0 keeps its spelling because the arguments are not rebuilt from
  // parsed numbers. The NUL rows need the sv suffix: built from a plain literal, the view would
  // end at the first NUL and the test would see a shorter message.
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
  // std::get throws when decoding returned an error text, so a refused message fails the test
  // here.
  const auto call = std::get<BridgeCall>(decode_bridge_message(message));
  EXPECT_EQ(nlohmann::json::parse(call.args_json), nlohmann::json::parse(message)["args"]);
}

TEST(ReplyEnvelope, ValueOrText) {
  // A value outcome already holds JSON text and goes in unquoted, whereas an error outcome holds
  // plain text and has to be quoted and escaped. The byte 0xff cannot occur in UTF-8, so it comes
  // out as the replacement character U+FFFD, the bytes EF BF BD.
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

// Shorter does not mean fewer UTF-8 bytes: the row with é takes 40 of them and 44 once escaped,
// yet it is escaped. The rows fit a cost of two bytes per character for text that is not pure
// ASCII. That row has 39 characters, so 78 against 44; the Загрузка row has 17, so 34 against 57,
// and stays. The emoji U+1F600 shows the pair: less 0x10000 it leaves 0xF600, whose upper ten bits
// give d83d and lower ten de00.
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
    // The two rows with broken UTF-8 are not valid JSON and parse would throw on them. For the
    // others this shows that escaping changes the spelling but not the value.
    if (nlohmann::json::accept(row.json)) {
      EXPECT_EQ(nlohmann::json::parse(text), nlohmann::json::parse(row.json)) << row.json;
    }
  }
}

}  // namespace
}  // namespace tarnwick
