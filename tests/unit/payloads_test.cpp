// Payload decoding: the records and the exact argument error texts.
#include "login_api/payloads.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

template <class Record>
std::string error_of(std::string_view command, std::string_view args) {
  auto decoded = decode_payload<Record>(command, args);
  if (auto* error = std::get_if<std::string>(&decoded)) return *error;
  return "<decoded>";
}

TEST(Payloads, ArgumentErrorsHaveTheirExactTexts) {
  const struct {
    std::string got;
    std::string expected;
  } cases[] = {
      {error_of<SelectMethodPayload>("login_select_method", "{}"),
       "command login_select_method missing required key payload"},
      {error_of<SelectMethodPayload>("login_select_method", R"({"Payload":{}})"),
       "command login_select_method missing required key payload"},
      {error_of<SelectMethodPayload>("login_select_method", "[]"),
       "command login_select_method missing required key payload"},
      {error_of<RememberPayload>("login_set_remember", R"({"payload":{}})"),
       "invalid args `payload` for command `login_set_remember`: missing field `remember`"},
      {error_of<RememberPayload>("login_set_remember", R"({"payload":{"remember":"true"}})"),
       "invalid args `payload` for command `login_set_remember`: invalid type: string "
       "\"true\", expected a boolean for field `remember`"},
      {error_of<RememberPayload>("login_set_remember", R"({"payload":{"remember":1}})"),
       "invalid args `payload` for command `login_set_remember`: invalid type: integer `1`, "
       "expected a boolean for field `remember`"},
      {error_of<RememberPayload>("login_set_remember", R"({"payload":{"remember":null}})"),
       "invalid args `payload` for command `login_set_remember`: invalid type: null, expected "
       "a boolean for field `remember`"},
      {error_of<ServerUuidPayload>("login_get_server_by_uuid", R"({"payload":{"serverUuid":5}})"),
       "invalid args `payload` for command `login_get_server_by_uuid`: invalid type: integer "
       "`5`, expected a string for field `serverUuid`"},
      {error_of<ServerUuidPayload>("login_get_server_by_uuid",
                                   R"({"payload":{"serverUuid":"a","serverUuid":"b"}})"),
       "invalid args `payload` for command `login_get_server_by_uuid`: duplicate field "
       "`serverUuid`"},
      {error_of<SaveServerSettingsPayload>("login_save_server_settings",
                                           R"({"payload":{"serverUuid":"a"}})"),
       "invalid args `payload` for command `login_save_server_settings`: missing field "
       "`settings`"},
      {error_of<AuthorizePayload>("login_authorize", R"({"payload":{"login":"a","methodName":7}})"),
       "invalid args `payload` for command `login_authorize`: missing field `password`"},
      {error_of<AuthorizePayload>("login_authorize",
                                  R"({"payload":{"login":"a","password":"b","methodName":7}})"),
       "invalid args `payload` for command `login_authorize`: invalid type: integer `7`, "
       "expected a string for field `methodName`"},
      {error_of<LaunchPayload>("login_launch_minecraft",
                               R"({"payload":{"serverUuid":"s","playerProfileId":1.5}})"),
       "invalid args `payload` for command `login_launch_minecraft`: invalid type: floating "
       "point `1.5`, expected a string for field `playerProfileId`"},
      {error_of<RuntimeSettingsPayload>("login_save_runtime_settings",
                                        R"({"payload":{"debugEnabled":[]}})"),
       "invalid args `payload` for command `login_save_runtime_settings`: invalid type: "
       "sequence, expected a boolean for field `debugEnabled`"},
      {error_of<RuntimeSettingsPayload>("login_save_runtime_settings", R"({"payload":"x"})"),
       "invalid args `payload` for command `login_save_runtime_settings`: invalid type: "
       "string \"x\", expected a map"},
      {error_of<RuntimeSettingsPayload>("login_save_runtime_settings", R"({"payload":null})"),
       "invalid args `payload` for command `login_save_runtime_settings`: invalid type: null, "
       "expected a map"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Payloads, OptionalMembersMayBeMissingOrNullAndExtrasAreIgnored) {
  auto launch = decode_payload<LaunchPayload>(
      "login_launch_minecraft",
      R"({"payload":{"serverUuid":"s","playerProfileId":null,"extra":{"deep":[1,2]}},"other":1})");
  ASSERT_TRUE(std::holds_alternative<LaunchPayload>(launch));
  const auto& record = std::get<LaunchPayload>(launch);
  EXPECT_EQ(record.server_uuid, "s");
  EXPECT_FALSE(record.player_profile_id.has_value());
  EXPECT_FALSE(record.player_profile_name.has_value());

  auto runtime = decode_payload<RuntimeSettingsPayload>(
      "login_save_runtime_settings",
      R"({"payload":{"debugEnabled":true,"closeAfterLaunch":null}})");
  ASSERT_TRUE(std::holds_alternative<RuntimeSettingsPayload>(runtime));
  EXPECT_EQ(std::get<RuntimeSettingsPayload>(runtime).debug_enabled, std::optional<bool>(true));
  EXPECT_FALSE(std::get<RuntimeSettingsPayload>(runtime).close_after_launch.has_value());
}

TEST(Payloads, GivenEmptyMethodNameStaysGiven) {
  auto decoded = decode_payload<AuthorizePayload>(
      "login_authorize", R"({"payload":{"login":"l","password":"p","methodName":""}})");
  ASSERT_TRUE(std::holds_alternative<AuthorizePayload>(decoded));
  EXPECT_EQ(std::get<AuthorizePayload>(decoded).method_name, std::optional<std::string>(""));
}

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
    auto decoded = decode_payload<SaveServerSettingsPayload>("login_save_server_settings", c.args);
    ASSERT_TRUE(std::holds_alternative<SaveServerSettingsPayload>(decoded)) << c.args;
    EXPECT_EQ(std::get<SaveServerSettingsPayload>(decoded).settings_json, c.settings);
  }
}

TEST(Payloads, RepeatedUnlistedMembersAndNestedRepeatsAreNotDuplicates) {
  auto decoded = decode_payload<ServerUuidPayload>(
      "login_get_server_by_uuid",
      R"({"payload":{"x":1,"x":2,"serverUuid":"s","n":{"serverUuid":1,"serverUuid":2}}})");
  ASSERT_TRUE(std::holds_alternative<ServerUuidPayload>(decoded));
  EXPECT_EQ(std::get<ServerUuidPayload>(decoded).server_uuid, "s");
}

TEST(Payloads, DeeplyNestedArgumentsAreRejectedNotRecursedInto) {
  std::string args = R"({"payload":{"serverUuid":"s","settings":)";
  args += std::string(100000, '[') + std::string(100000, ']') + "}}";
  EXPECT_EQ(error_of<SaveServerSettingsPayload>("login_save_server_settings", args),
            "invalid args `payload` for command `login_save_server_settings`: nesting deeper "
            "than 512 levels");
}

}  // namespace
}  // namespace tarnwick
