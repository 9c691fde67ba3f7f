// tarnwick-bridge's request and answer lines.
#include "bridge_lines.h"

#include <gtest/gtest.h>

namespace tarnwick::bridge {
namespace {

// The arguments the reader should give for `text`, built by an ordinary parse.
CommandArgs args(std::string_view text, std::vector<std::string> repeated = {},
                 bool too_deep = false) {
  // Json::parse keeps the last of two members with the same name, so the tree alone can't show a
  // repeat; the caller passes the repeated names separately.
  return CommandArgs{Json::parse(text), std::move(repeated), too_deep};
}

TEST(BridgeLines, RequestLinesGiveIdCommandAndArguments) {
  // An object around 1000 nested arrays is expected to give an empty tree with `too_deep` set. The
  // bare array of the same depth is no object at all, so it counts as no arguments and leaves the
  // flag false.
  const std::string deep_object =
      R"({"payload":)" + std::string(1000, '[') + std::string(1000, ']') + "}";
  const struct {
    std::string line;
    // Stands in as the id when the line has none, as 4 does in the second case, or when its own id
    // is nested too deep, as 9 does in the last.
    std::size_t number;
    // The id is JSON text rather than a plain string: "x-1" keeps its quotes, and 2e0 comes back
    // as 2.0.
    std::string id, command;
    CommandArgs args;
  } cases[] = {
      {R"({"id":7,"cmd":"login_init","args":{"payload":{"a":1}}})", 1, "7", "login_init",
       args(R"({"payload":{"a":1}})")},
      {R"({"cmd":"login_init"})", 4, "4", "login_init", args("{}")},
      {R"({"id":"x-1","cmd":"c","args":[]})", 2, "\"x-1\"", "c", args("{}")},
      // A member repeated inside `payload` is noted for the table to refuse, as from the page.
      {R"({"cmd":"c","args":{"payload":{"remember":true,"remember":false}}})", 1, "1", "c",
       args(R"({"payload":{"remember":false}})", {"remember"})},
      // The id comes back as the same value, compact.
      {"\t{ \"id\" : [ 1 , 2e0 ] , \"\\u0063md\" : \"c\" , \"args\" : { \"a b\" : 1e2 } }\r", 5,
       "[1,2.0]", "c", args(R"({"a b":100.0})")},
      {R"({"args":{"x":1},"cmd":"first","cmd":"c","args":{"y":2}})", 6, "6", "c",
       args(R"({"y":2})")},
      {R"({"cmd":"c","args":)" + std::string(1000, '[') + std::string(1000, ']') + "}", 7, "7", "c",
       args("{}")},
      {R"({"cmd":"c","args":)" + deep_object + "}", 8, "8", "c", args("{}", {}, true)},
      // An id too deep to keep gives way to the line's number.
      {R"({"id":)" + std::string(600, '[') + std::string(600, ']') + R"(,"cmd":"c"})", 9, "9", "c",
       args("{}")},
  };
  for (const auto& c : cases) {
    auto read = read_request_line(c.line, c.number);
    // Must stop the test here, because std::get on the next line throws if the variant holds an
    // error line instead.
    ASSERT_TRUE(std::holds_alternative<RequestLine>(read)) << c.line;
    const auto& request = std::get<RequestLine>(read);
    EXPECT_EQ(request.id_json, c.id);
    EXPECT_EQ(request.command, c.command);
    EXPECT_EQ(request.args, c.args) << c.line;
  }
}

TEST(BridgeLines, LinesThatAreNotRequestsGetTheirOwnErrorLine) {
  const struct {
    std::string line;
    // Only the start is compared, since for text that does not parse the words after the colon are
    // the parser's. Entries ending in a closing brace spell out the whole answer.
    std::string answer_prefix;
  } cases[] = {
      {"[1]", R"({"id":3,"err":"the line is not a JSON object: found sequence"})"},
      {"not json", R"({"id":3,"err":"the line is not a JSON object: )"},
      {R"({"id":9})", R"({"id":9,"err":"the line has no \"cmd\" string"})"},
      {R"({"id":9,"cmd":5})", R"({"id":9,"err":"the line has no \"cmd\" string"})"},
      {R"("login_init")",
       R"({"id":3,"err":"the line is not a JSON object: found string \"login_init\""})"},
      {std::string(1000, '[') + std::string(1000, ']'),
       R"({"id":3,"err":"the line is not a JSON object: found sequence"})"},
      // A blank line is no request either.
      {"", R"({"id":3,"err":"the line is not a JSON object: )"},
      {" \t\r", R"({"id":3,"err":"the line is not a JSON object: )"},
  };
  for (const auto& c : cases) {
    // The 3 shows up as the id wherever the line supplies none; {"id":9} is refused too, but under
    // its own 9.
    auto read = read_request_line(c.line, 3);
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.line;
    // With a start position of 0, rfind can match only at the beginning, so a result of 0 means
    // "starts with".
    EXPECT_EQ(std::get<std::string>(read).rfind(c.answer_prefix, 0), 0u)
        << std::get<std::string>(read);
  }
}

TEST(BridgeLines, AnswerLinesEmbedTheValueAndQuoteTheError) {
  // The value goes in as JSON, not as a quoted string, and the id text is inserted as given.
  EXPECT_EQ(answer_line("7", Outcome::value(R"({"a":[1]})")), R"({"id":7,"ok":{"a":[1]}})");
  // The id arrives with its quotes already on, while the error is plain text: its quotes and its
  // real newline have to come out escaped to keep the answer on one line.
  EXPECT_EQ(answer_line("\"x\"", Outcome::error("say \"no\"\n")),
            R"({"id":"x","err":"say \"no\"\n"})");
}

}  // namespace
}  // namespace tarnwick::bridge
