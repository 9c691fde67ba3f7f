// Payload decoding: the records and the exact argument error texts.
#include "login_api/payloads.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/command_table.h"

namespace tarnwick {
namespace {

// The payload record of `command` in the command table.
PayloadShape shape_of(std::string_view command) {
  // Neither lookup is checked here, so pass only names that the command table holds and whose row
  // has a payload.
  return *find_command(command)->payload;
}

// Folds both outcomes into one string: the error text on failure, the marker "<decoded>" on
// success. A test that expects acceptance compares with the marker, as
// OnlyTheLastPayloadCountsForRepeats does.
std::string error_of(std::string_view command, std::string_view args) {
  auto decoded = decode_payload(command, shape_of(command), read_command_args(args));
  return decoded ? "<decoded>" : decoded.error();
}

// Decodes `args_json` and keeps the tree alive beside the payload that refers to it.
struct Decoded {
  // Both steps run in the constructor, and a refused payload does not stop construction: result
  // then holds the error and ok() is false.
  Decoded(std::string_view command, std::string_view args_json)
      : args(read_command_args(args_json)),
        result(decode_payload(command, shape_of(command), args)) {}
  bool ok() const { return result.has_value(); }
  // Dereferences result unchecked, so a test asserts ok() first; a failed ASSERT_TRUE leaves the
  // test before the payload is read.
  const Payload& payload() const { return *result; }
  // Has to stay declared before result. Members are built in declaration order and destroyed in
  // reverse, so the tree exists before decoding starts and outlives the payload that refers to it.
  CommandArgs args;
  Result<Payload> result;
};

// The rows go from the outside in: no payload key, a missing field, a wrong type, a repeated
// field. Arguments that are an array get the same text as empty ones. A wrong string or number is
// quoted in the message, while null and a sequence are named by kind. In the login_authorize row
// without a password, the missing field is reported although methodName has a wrong type too.
TEST(Payloads, ArgumentErrorsHaveTheirExactTexts) {
  const struct {
    std::string got;
    std::string expected;
  } cases[] = {
      {error_of("login_select_method", "{}"),
       "command login_select_method missing required key payload"},
      {error_of("login_select_method", R"({"Payload":{}})"),
       "command login_select_method missing required key payload"},
      {error_of("login_select_method", "[]"),
       "command login_select_method missing required key payload"},
      {error_of("login_set_remember", R"({"payload":{}})"),
       "invalid args `payload` for command `login_set_remember`: missing field `remember`"},
      {error_of("login_set_remember", R"({"payload":{"remember":"true"}})"),
       "invalid args `payload` for command `login_set_remember`: invalid type: string "
       "\"true\", expected a boolean for field `remember`"},
      {error_of("login_set_remember", R"({"payload":{"remember":1}})"),
       "invalid args `payload` for command `login_set_remember`: invalid type: integer `1`, "
       "expected a boolean for field `remember`"},
      {error_of("login_set_remember", R"({"payload":{"remember":null}})"),
       "invalid args `payload` for command `login_set_remember`: invalid type: null, expected "
       "a boolean for field `remember`"},
      {error_of("login_get_server_by_uuid", R"({"payload":{"serverUuid":5}})"),
       "invalid args `payload` for command `login_get_server_by_uuid`: invalid type: integer "
       "`5`, expected a string for field `serverUuid`"},
      {error_of("login_get_server_by_uuid", R"({"payload":{"serverUuid":"a","serverUuid":"b"}})"),
       "invalid args `payload` for command `login_get_server_by_uuid`: duplicate field "
       "`serverUuid`"},
      {error_of("login_save_server_settings", R"({"payload":{"serverUuid":"a"}})"),
       "invalid args `payload` for command `login_save_server_settings`: missing field "
       "`settings`"},
      {error_of("login_authorize", R"({"payload":{"login":"a","methodName":7}})"),
       "invalid args `payload` for command `login_authorize`: missing field `password`"},
      {error_of("login_authorize", R"({"payload":{"login":"a","password":"b","methodName":7}})"),
       "invalid args `payload` for command `login_authorize`: invalid type: integer `7`, "
       "expected a string for field `methodName`"},
      {error_of("login_launch_minecraft",
                R"({"payload":{"serverUuid":"s","playerProfileId":1.5}})"),
       "invalid args `payload` for command `login_launch_minecraft`: invalid type: floating "
       "point `1.5`, expected a string for field `playerProfileId`"},
      {error_of("login_save_runtime_settings", R"({"payload":{"debugEnabled":[]}})"),
       "invalid args `payload` for command `login_save_runtime_settings`: invalid type: "
       "sequence, expected a boolean for field `debugEnabled`"},
      {error_of("login_save_runtime_settings", R"({"payload":"x"})"),
       "invalid args `payload` for command `login_save_runtime_settings`: invalid type: "
       "string \"x\", expected a map"},
      {error_of("login_save_runtime_settings", R"({"payload":null})"),
       "invalid args `payload` for command `login_save_runtime_settings`: invalid type: null, "
       "expected a map"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

// Null and absence read the same for an optional member: playerProfileId is null,
// playerProfileName is left out, and both come back empty. Unlisted members are passed over both
// inside payload and beside it.
TEST(Payloads, OptionalMembersMayBeMissingOrNullAndExtrasAreIgnored) {
  using namespace members;
  const Decoded launch(
      "login_launch_minecraft",
      R"({"payload":{"serverUuid":"s","playerProfileId":null,"extra":{"deep":[1,2]}},"other":1})");
  ASSERT_TRUE(launch.ok());
  EXPECT_EQ(launch.payload().text(kServerUuid), "s");
  EXPECT_FALSE(launch.payload().optional_text(kPlayerProfileId).has_value());
  EXPECT_FALSE(launch.payload().optional_text(kPlayerProfileName).has_value());

  // A null flag must come back as no value, not as false, so that a caller can tell "not given"
  // from "switched off".
  const Decoded runtime("login_save_runtime_settings",
                        R"({"payload":{"debugEnabled":true,"closeAfterLaunch":null}})");
  ASSERT_TRUE(runtime.ok());
  EXPECT_EQ(runtime.payload().optional_boolean(kDebugEnabled), std::optional<bool>(true));
  EXPECT_FALSE(runtime.payload().optional_boolean(kCloseAfterLaunch).has_value());
}

TEST(Payloads, GivenEmptyMethodNameStaysGiven) {
  const Decoded decoded("login_authorize",
                        R"({"payload":{"login":"l","password":"p","methodName":""}})");
  ASSERT_TRUE(decoded.ok());
  // Comparing with a filled optional checks presence and content together; a decoder that turned
  // the empty text into nullopt would fail here.
  EXPECT_EQ(decoded.payload().optional_text(members::kMethodNameIfAny),
            std::optional<std::string>(""));
}

// The settings member is required but may hold any kind of JSON value, and null counts as given.
// Blanks go and member order stays: { "z" : 1, "a" : [true, "x"] } becomes {"z":1,"a":[true,"x"]},
// with z still ahead of a. A text value keeps its quotes, because the result is JSON and not the
// bare string.
TEST(Payloads, SettingsAreKeptAsCompactJsonInTheirOrderNullIncluded) {
  const struct {
    std::string args;
    std::string settings;
  } cases[] = {
      {R"({"payload":{"serverUuid":"s","settings":null}})", "null"},
      {R"({"payload":{"settings": { "z" : 1, "a" : [true, "x"] },"serverUuid":"s"}})",
       R"({"z":1,"a":[true,"x"]})"},
      {R"({"payload":{"serverUuid":"s","settings":"text"}})", R"("text")"},
  };
  for (const auto& c : cases) {
    const Decoded decoded("login_save_server_settings", c.args);
    ASSERT_TRUE(decoded.ok()) << c.args;
    EXPECT_EQ(decoded.payload().compact(members::kSettings), c.settings);
  }
}

// A repeat counts only for a member the record lists, directly inside payload. Here x is repeated
// but not listed, and the repeated serverUuid sits one level down in n, so neither gives the
// "duplicate field" error.
TEST(Payloads, RepeatedUnlistedMembersAndNestedRepeatsAreNotDuplicates) {
  const Decoded decoded(
      "login_get_server_by_uuid",
      R"({"payload":{"x":1,"x":2,"serverUuid":"s","n":{"serverUuid":1,"serverUuid":2}}})");
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.payload().text(members::kServerUuid), "s");
}

// A later payload replaces the earlier one together with the repeats noted in it. With a,b and
// then c the command decodes; with c and then a,b it is refused. Repeats kept from a replaced
// payload would break the first case.
TEST(Payloads, OnlyTheLastPayloadCountsForRepeats) {
  EXPECT_EQ(
      error_of("login_get_server_by_uuid",
               R"({"payload":{"serverUuid":"a","serverUuid":"b"},"payload":{"serverUuid":"c"}})"),
      "<decoded>");
  EXPECT_EQ(
      error_of("login_get_server_by_uuid",
               R"({"payload":{"serverUuid":"c"},"payload":{"serverUuid":"a","serverUuid":"b"}})"),
      "invalid args `payload` for command `login_get_server_by_uuid`: duplicate field "
      "`serverUuid`");
}

// The arguments object, the payload object and 100000 arrays make 100002 levels, far past the
// bound of 512. A reader that called itself once per level could run out of stack on such input.
TEST(Payloads, DeeplyNestedArgumentsAreRejectedNotRecursedInto) {
  std::string args = R"({"payload":{"serverUuid":"s","settings":)";
  // The last two braces close payload and the arguments, so the text is well-formed JSON and its
  // depth is the only reason to refuse it.
  args += std::string(100000, '[') + std::string(100000, ']') + "}}";
  EXPECT_EQ(error_of("login_save_server_settings", args),
            "invalid args `payload` for command `login_save_server_settings`: nesting deeper "
            "than 512 levels");
}

}  // namespace
}  // namespace tarnwick
