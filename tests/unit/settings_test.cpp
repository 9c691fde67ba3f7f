// Reading the two environment variables, as tables over a fake environment.
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <map>

namespace tarnwick {
namespace {

// Runs `read_settings` against a map in place of the process environment, so no test has to set a
// real variable. Each variable is judged separately, and text that fails its check gives that
// setting's default instead of an error. The returned lookup owns the map, so it stays usable
// after the caller's argument is gone.
EnvLookup env_of(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    const auto found = variables.find(std::string(name));
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

// The base address stays unset here, so the timeout text is the only input that varies.
std::uint64_t timeout_for(const std::string& text) {
  return read_settings(env_of({{"LAUNCHER_REST_API_TIMEOUT_MS", text}})).timeout_ms;
}

// Accepted text is one optional plus sign followed by ASCII digits and nothing else, so a blank, a
// unit or a separator gives the default of 10000. Leading zeros do not count against the size.
// 18446744073709551615 is the largest 64-bit value; one more falls back to the default and is
// neither wrapped nor clamped. Zero is a real value, not a sign for "unset".
TEST(Settings, TimeoutTextsGiveTheirValueOrTheDefault) {
  const struct {
    std::string text;
    std::uint64_t expected;
  } cases[] = {
      {"5000", 5000},
      {"+5000", 5000},
      {"005000", 5000},
      {"0", 0},
      {"+0", 0},
      {"18446744073709551615", 18446744073709551615ull},
      {"018446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", 10000},
      {"99999999999999999999", 10000},
      {" 5000", 10000},
      {"5000 ", 10000},
      {"5s", 10000},
      {"5_000", 10000},
      {"5,000", 10000},
      {"-1", 10000},
      {"-0", 10000},
      {"++5", 10000},
      {"+", 10000},
      {"-", 10000},
      {"", 10000},
      {"0x10", 10000},
      {"\xd9\xa5", 10000},  // ARABIC-INDIC DIGIT FIVE is not a digit here
      {"5\xff", 10000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(timeout_for(c.text), c.expected) << "text: \"" << c.text << "\"";
  }
}

// The check is for valid UTF-8, not for a usable address: blanks and an empty string pass through
// as given. An empty value thus differs from an unset one, which gives the default.
TEST(Settings, BaseAddressIsTakenUnchangedWhenItIsValidText) {
  const struct {
    std::optional<std::string> value;
    std::string expected;
  } cases[] = {
      {std::nullopt, "http://127.0.0.1:8080/api"},
      {"http://10.0.0.2:9000/api/", "http://10.0.0.2:9000/api/"},
      {"", ""},
      {"  not an address ", "  not an address "},
      {"http://h\xc3\xa9te/api", "http://h\xc3\xa9te/api"},
      {"http://bad\xff/api", "http://127.0.0.1:8080/api"},
      {"\xc0\xaf", "http://127.0.0.1:8080/api"},  // overlong "/"
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> variables;
    // A row without a value leaves the name out of the map altogether, which is not the same as
    // storing an empty string.
    if (c.value) variables["LAUNCHER_REST_API_BASE_URL"] = *c.value;
    EXPECT_EQ(read_settings(env_of(variables)).base_url, c.expected)
        << "value: " << c.value.value_or("<unset>");
  }
}

TEST(Settings, UnsetVariablesGiveTheDefaults) {
  EXPECT_EQ(read_settings(env_of({})), (Settings{"http://127.0.0.1:8080/api", 10000}));
}

// The byte 0xFF never occurs in UTF-8, so the address falls back while the valid 250 beside it is
// kept.
TEST(Settings, VariablesAreReadIndependently) {
  const Settings settings = read_settings(
      env_of({{"LAUNCHER_REST_API_BASE_URL", "\xff"}, {"LAUNCHER_REST_API_TIMEOUT_MS", "250"}}));
  EXPECT_EQ(settings, (Settings{"http://127.0.0.1:8080/api", 250}));
}

// The rows sit on the edges of the encoding. F4 8F BF BF is the last code point, and F4 90 80 80
// would be U+110000. ED A0 80 would be the surrogate U+D800, and E0 80 AF spells "/" in three
// bytes where one is enough.
TEST(Settings, Utf8ValidationRejectsMalformedSequences) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"\xd0\xa2\xd0\xb0\xd1\x80\xd0\xbd\xd0\xb2\xd0\xb8\xd0\xba", true},  // Cyrillic
      {"\xf0\x9f\x98\x80", true},                                          // U+1F600
      {"\xf4\x8f\xbf\xbf", true},                                          // U+10FFFF
      {"\xf4\x90\x80\x80", false},                                         // above U+10FFFF
      {"\xed\xa0\x80", false},                                             // surrogate
      {"\xe0\x80\xaf", false},                                             // overlong
      {"\xc3", false},                                                     // truncated
      {"\x80", false},                                                     // lone continuation
      {"a\xfe", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

}  // namespace
}  // namespace tarnwick
