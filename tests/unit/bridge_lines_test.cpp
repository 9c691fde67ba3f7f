// tarnwick-bridge's request and answer lines.
#include "bridge_lines.h"

#include <gtest/gtest.h>

namespace tarnwick::bridge {
namespace {

TEST(BridgeLines, RequestLinesGiveIdCommandAndArguments) {
  const struct {
    std::string line;
    std::size_t number;
    std::string id, command, args;
  } cases[] = {
      {R"({"id":7,"cmd":"login_init","args":{"payload":{"a":1}}})", 1, "7", "login_init",
       R"({"payload":{"a":1}})"},
      {R"({"cmd":"login_init"})", 4, "4", "login_init", "{}"},
      {R"({"id":"x-1","cmd":"c","args":[]})", 2, "\"x-1\"", "c", "[]"},
  };
  for (const auto& c : cases) {
    auto read = read_request_line(c.line, c.number);
    ASSERT_TRUE(std::holds_alternative<RequestLine>(read)) << c.line;
    const auto& request = std::get<RequestLine>(read);
    EXPECT_EQ(request.id_json, c.id);
    EXPECT_EQ(request.command, c.command);
    EXPECT_EQ(request.args_json, c.args);
  }
}

TEST(BridgeLines, LinesThatAreNotRequestsGetTheirOwnErrorLine) {
  const struct {
    std::string line;
    std::string answer_prefix;
  } cases[] = {
      {"[1]", R"({"id":3,"err":"the line is not a JSON object: found sequence"})"},
      {"not json", R"({"id":3,"err":"the line is not a JSON object: )"},
      {R"({"id":9})", R"({"id":9,"err":"the line has no \"cmd\" string"})"},
      {R"({"id":9,"cmd":5})", R"({"id":9,"err":"the line has no \"cmd\" string"})"},
  };
  for (const auto& c : cases) {
    auto read = read_request_line(c.line, 3);
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.line;
    EXPECT_EQ(std::get<std::string>(read).rfind(c.answer_prefix, 0), 0u)
        << std::get<std::string>(read);
  }
}

TEST(BridgeLines, AnswerLinesEmbedTheValueAndQuoteTheError) {
  EXPECT_EQ(answer_line("7", Outcome::value(R"({"a":[1]})")), R"({"id":7,"ok":{"a":[1]}})");
  EXPECT_EQ(answer_line("\"x\"", Outcome::error("say \"no\"\n")),
            R"({"id":"x","err":"say \"no\"\n"})");
}

}  // namespace
}  // namespace tarnwick::bridge
