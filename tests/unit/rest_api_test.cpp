// Address joining, path segment encoding and request bodies.
#include "login_api/rest_api.h"

#include <gtest/gtest.h>

#include "login_api/state.h"

namespace tarnwick {
namespace {

// Checks how a request is put together without sending one. A state keeps the base address with
// its trailing slashes removed, `url` joins a path to it, and `make_request` adds a
// percent-encoded identifier to an endpoint's path before that join. The body builders need no
// state and return finished JSON text. This helper makes the state the address tests share and
// hands its ownership to the caller, with a timeout of 1000 that plays no part in the results.
std::unique_ptr<LoginApiState> state_at(std::string base_url) {
  auto made = make_login_api_state(std::move(base_url), 1000);
  EXPECT_TRUE(made.has_value());
  return std::move(*made);
}

// Trimming works from the end and stops at the first other character. " spaced / " therefore keeps
// its slash, because a blank follows it, and "///" shrinks to nothing without being an error.
TEST(LoginApiState, BaseAddressLosesEveryTrailingSlash) {
  const struct {
    std::string given;
    std::string stored;
  } cases[] = {
      {"http://127.0.0.1:8080/api", "http://127.0.0.1:8080/api"},
      {"http://127.0.0.1:8080/api/", "http://127.0.0.1:8080/api"},
      {"http://127.0.0.1:8080/api///", "http://127.0.0.1:8080/api"},
      {"///", ""},
      {"", ""},
      {"http://h/a/b", "http://h/a/b"},
      {" spaced / ", " spaced / "},
  };
  for (const auto& c : cases) EXPECT_EQ(state_at(c.given)->base_url(), c.stored) << c.given;
}

// The stored base ends without a slash, so one is added only when the path does not begin with
// one. Slashes already in the path are not merged: "//x" gives "/api//x", and an empty path still
// gives "/api/".
TEST(LoginApiState, UrlJoinsPathsWithExactlyTheSlashTheyNeed) {
  const auto state = state_at("http://127.0.0.1:8080/api///");
  const struct {
    std::string path;
    std::string url;
  } cases[] = {
      {"/servers", "http://127.0.0.1:8080/api/servers"},
      {"servers", "http://127.0.0.1:8080/api/servers"},
      {"", "http://127.0.0.1:8080/api/"},
      {"/", "http://127.0.0.1:8080/api/"},
      {"//x", "http://127.0.0.1:8080/api//x"},
  };
  for (const auto& c : cases) EXPECT_EQ(state->url(c.path), c.url) << c.path;
}

// The larger value is 2^64 - 1, the top of the type. Both ends can come out of the settings
// reader, so building a state must not refuse either of them.
TEST(LoginApiState, AcceptsAZeroAndTheLargestTimeout) {
  for (std::uint64_t timeout : {std::uint64_t{0}, std::uint64_t{18446744073709551615ull}}) {
    auto made = make_login_api_state("http://127.0.0.1:1/api", timeout);
    EXPECT_TRUE(made.has_value()) << timeout;
  }
}

// Encoding goes byte by byte with upper-case hex and does not need valid UTF-8: the two Cyrillic
// letters give four escapes, and a lone 0xFF gives "%FF". The slash has to be escaped so that
// "../x" stays one segment, and the percent sign so that "100%" becomes "100%25" and decodes back
// to itself.
TEST(PercentEncoding, KeepsUnreservedCharactersAndEncodesEveryOtherByte) {
  const struct {
    std::string raw;
    std::string encoded;
  } cases[] = {
      {"3f2c6b1e-8a9d-4c2e-b7f1-0a1b2c3d4e5f", "3f2c6b1e-8a9d-4c2e-b7f1-0a1b2c3d4e5f"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a/b", "a%2Fb"},
      {"a?b=c", "a%3Fb%3Dc"},
      {"../x", "..%2Fx"},
      {"100% #1&2+3 ", "100%25%20%231%262%2B3%20"},
      {"\xd0\xa2\xd0\xb0", "%D0%A2%D0%B0"},  // "Та"
      {"\xffz", "%FFz"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percent_encode_segment(c.raw), c.encoded) << c.raw;
  }
}

// The explicit length 3 matters: built from the literal alone, the string would end at the NUL and
// hold just "a".
TEST(PercentEncoding, NulByteInTheMiddleIsEncoded) {
  EXPECT_EQ(percent_encode_segment(std::string("a\0b", 3)), "a%00b");
}

// Left unencoded, the slash in "x/y?z" would add a path segment and the question mark would start
// a query. An empty identifier is not refused; the address then ends at the prefix's slash.
TEST(RestApi, RequestsPutTheEncodedUuidAfterTheEndpointPrefix) {
  const auto state = state_at("http://127.0.0.1:8080/api/");
  const auto request =
      make_request(*state, endpoints::kServerSettings, std::nullopt, std::string_view("x/y?z"));
  EXPECT_EQ(request.method, HttpMethod::kGet);
  EXPECT_EQ(request.url, "http://127.0.0.1:8080/api/servers/settings/by-uuid/x%2Fy%3Fz");
  EXPECT_FALSE(request.json_body.has_value());
  EXPECT_EQ(make_request(*state, endpoints::kServerByUuid, std::nullopt, std::string_view("")).url,
            "http://127.0.0.1:8080/api/servers/by-uuid/");
}

// Absent values are treated in two ways. The sign-in and launch bodies write `null`, whereas the
// runtime settings leave the member out, so two absent values give "{}". An empty string and
// `false` count as present and are written as they are.
TEST(RestApi, BodiesAreCompactWithMembersInOrderAndNullWhereAbsent) {
  const struct {
    std::string body;
    std::string expected;
  } cases[] = {
      {select_method_body("password"), R"({"methodName":"password"})"},
      {try_authorize_body(std::nullopt), R"({"refreshToken":null})"},
      {try_authorize_body("t\"k"), R"({"refreshToken":"t\"k"})"},
      {authorize_body("zoe", "p w", std::nullopt),
       R"({"login":"zoe","password":"p w","methodName":null})"},
      {authorize_body("zoe", "", std::string("")),
       R"({"login":"zoe","password":"","methodName":""})"},
      {launch_body("s1", std::nullopt, std::nullopt),
       R"({"serverUuid":"s1","playerProfileId":null,"playerProfileName":null})"},
      {launch_body("s1", std::string("p1"), std::string("\xd0\xa2")),
       "{\"serverUuid\":\"s1\",\"playerProfileId\":\"p1\",\"playerProfileName\":\"\xd0\xa2\"}"},
      {runtime_settings_body(std::nullopt, std::nullopt), "{}"},
      {runtime_settings_body(true, std::nullopt), R"({"debugEnabled":true})"},
      {runtime_settings_body(std::nullopt, false), R"({"closeAfterLaunch":false})"},
      {runtime_settings_body(false, true), R"({"debugEnabled":false,"closeAfterLaunch":true})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.body, c.expected);
}

}  // namespace
}  // namespace tarnwick
