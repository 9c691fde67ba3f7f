// Checking, trimming and describing JSON text.
#include "core/json_text.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(JsonText, ChecksForExactlyOneDocument) {
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {"null", true},
      {" \t\r\n{\"a\":[1,2.5,\"x\",true]} \n", true},
      {"\"\xd0\xa2\"", true},
      {"-0", true},
      {"", false},
      {"   ", false},
      {"{} x", false},
      {"{}{}", false},
      {"[1,]", false},
      {"{'a':1}", false},
      {"nul", false},
      {"\"\xff\"", false},  // not UTF-8
      {"01", false},
      {"[1] // comment", false},
      {"\xEF\xBB\xBF{}", false},  // a body's leading mark is trim_json_blanks' to take off
      {" \xEF\xBB\xBF{}", false},
  };
  for (const auto& c : cases) {
    // The checker returns the fault, so an empty optional means the text is valid.
    EXPECT_EQ(!check_json_document(c.text).has_value(), c.valid) << c.text;
  }
}

TEST(JsonText, FaultDescriptionsNameTheProblemWithoutTheLibraryTag) {
  const auto fault = check_json_document("[1] x");
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->find("[json.exception"), std::string::npos) << *fault;
  // In "[1] x" the array takes columns 1 to 3 and the blank column 4, so the stray x is at column
  // 5.
  EXPECT_NE(fault->find("column 5"), std::string::npos) << *fault;
}

TEST(JsonText, NestingIsUnboundedUnlessALimitIsGiven) {
  // Deep enough that a checker using one stack frame per level could run out of stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_FALSE(check_json_document(deep).has_value());
  EXPECT_EQ(check_json_document(deep, 512),
            std::optional<std::string>("nesting deeper than 512 levels"));
  // The limit is inclusive: 512 levels pass, and the 513th is the first refused.
  const std::string at_limit = std::string(512, '[') + std::string(512, ']');
  EXPECT_FALSE(check_json_document(at_limit, 512).has_value());
  // No limit is passed here, yet the parse stops at 512: unlike the checker, it is bounded by
  // default.
  auto parsed = parse_json_bounded(deep);
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error(), "nesting deeper than 512 levels");
}

// The byte order mark comes off first and then the blanks behind it, so a mark, a space and {}
// leave {}. A vertical tab is not a JSON blank and stays, as do blanks inside a string.
TEST(JsonText, TrimRemovesJsonBlanksAndAByteOrderMarkOnly) {
  const struct {
    std::string text;
    std::string trimmed;
  } cases[] = {
      {" \t\r\n[1]\n\r\t ", "[1]"}, {"\xEF\xBB\xBF {}", "{}"}, {"\v{}", "\v{}"}, {"   ", ""},
      {"\"  \"", "\"  \""},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_json_blanks(c.text), c.trimmed);
}

// Finding where a string ends means following its escapes: in "c \" d" the inner quote does not
// close it, while in "x\\" the last quote does, so the blank after it goes. Numbers keep their
// spelling, as 1.50e+3 shows.
TEST(JsonText, MinifyDropsBlanksOutsideStringsOnly) {
  const struct {
    std::string document;
    std::string compact;
  } cases[] = {
      {"[1, 2]", "[1,2]"},
      {"{ \"a b\" :\t\"c \\\" d\" ,\r\n \"e\" : [ ] }", "{\"a b\":\"c \\\" d\",\"e\":[]}"},
      {"[\"x\\\\\" , \" y \"]", "[\"x\\\\\",\" y \"]"},
      {"1.50e+3", "1.50e+3"},
      {"\"\xd0\xa2 \"", "\"\xd0\xa2 \""},
  };
  for (const auto& c : cases) {
    // minify_json is exercised only on valid documents, so each case is checked before it is used.
    ASSERT_FALSE(check_json_document(c.document).has_value()) << c.document;
    EXPECT_EQ(minify_json(c.document), c.compact);
  }
}

TEST(JsonText, MemberTextIsTheValueAsWritten) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const struct {
    std::string document;
    // Empty when the outermost value is not an object or has no such member, which differs from a
    // member whose value is null.
    std::optional<std::string> args;
  } cases[] = {
      {R"({"cmd":"c","args":{"payload":{"remember":true,"remember":false}}})",
       R"({"payload":{"remember":true,"remember":false}})"},
      {" { \"args\" : [ 1 , {\"}\":\"]\\\"\"} ] , \"x\":2 }\n", "[ 1 , {\"}\":\"]\\\"\"} ]"},
      {R"({"args":1,"cmd":"c","args":"second"})", R"("second")"},
      {R"({"a\"rgs":1,"\u0061rgs":-1.5e3})", "-1.5e3"},
      {R"({"nested":{"args":1},"list":["args",{"args":2}]})", std::nullopt},
      {R"({"args":null})", "null"},
      {R"({"args":true,"b":false})", "true"},
      {R"({"args":"\\"})", R"("\\")"},
      {"{\"args\":" + deep + "}", deep},
      {"{}", std::nullopt},
      {R"(["args",1])", std::nullopt},
      {R"("args")", std::nullopt},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(check_json_document(c.document).has_value()) << c.document;
    const auto found = object_member_text(c.document, "args");
    // The failure text is cut to 80 characters because one document holds 200000 brackets.
    EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, c.args)
        << c.document.substr(0, 80);
  }
}

TEST(JsonText, StringValueIsReadOnlyFromOneStringLiteral) {
  const struct {
    // The case with a NUL gives its length of 5, since a plain C string would end at the NUL and
    // leave the valid literal "a".
    std::string literal;
    std::optional<std::string> value;
  } cases[] = {
      {R"("login_init")", "login_init"},
      {R"( "\u0061\"\n" )", "a\"\n"},
      {R"("")", ""},
      {"\"\xd0\xa2\"", "\xd0\xa2"},
      {"7", std::nullopt},
      {R"(["a"])", std::nullopt},
      {R"("a" "b")", std::nullopt},
      {"\"a\xff\"", std::nullopt},
      {std::string("\"a\"\0\"", 5), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(json_string_value(c.literal), c.value) << c.literal;
}

// Scalars are shown with their value, arrays and objects only by kind. 18446744073709551615 is the
// largest unsigned 64-bit number, so it must not be read as signed or turned into a floating point
// value.
TEST(JsonText, DescribesValuesForErrorTexts) {
  const struct {
    std::string json;
    std::string description;
  } cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"-3", "integer `-3`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"1.5", "floating point `1.5`"},
      {"\"a\\\"b\"", "string \"a\\\"b\""},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe_json_value(Json::parse(c.json)), c.description);
}

}  // namespace
}  // namespace tarnwick
