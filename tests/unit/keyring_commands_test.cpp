// The keyring commands' GLib-free part: answers, failure texts and the key's form.
#include "keyring/keyring_commands.h"

#include <gtest/gtest.h>

#include <set>

namespace tarnwick {
namespace {

TEST(KeyringFailure, TextsCarryThePrefixAndTheReason) {
  struct {
    KeyringFault fault;
    // Appears only in the timed-out text; the other faults ignore it.
    std::uint64_t timeout_ms;
    // Used only for a service fault, where an empty detail gives way to a fixed sentence.
    const char* detail;
    const char* text;
  } const cases[] = {
      {KeyringFault::kTimedOut, 10000, "", "keyring unavailable: no answer within 10000 ms"},
      {KeyringFault::kTimedOut, 0, "ignored", "keyring unavailable: no answer within 0 ms"},
      {KeyringFault::kLocked, 10000, "", "keyring unavailable: the keyring is locked"},
      {KeyringFault::kService, 10000,
       "The name org.freedesktop.secrets was not provided by any .service files",
       "keyring unavailable: The name org.freedesktop.secrets was not provided by any .service "
       "files"},
      {KeyringFault::kService, 10000, "", "keyring unavailable: the Secret Service failed"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(keyring_failure(row.fault, row.timeout_ms, row.detail), row.text);
  }
}

TEST(Base64, EncodesWithPadding) {
  struct {
    // A view with an explicit length can hold NUL bytes. For "f", the bits 01100110 split into
    // 011001 and 10 padded to 100000, which are Z and g, and two = signs fill the group of four.
    std::string_view bytes;
    const char* text;
  } const cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {std::string_view("\xff\xfe\x00", 3), "//4A"},
      {std::string_view("\x00", 1), "AA=="},
  };
  for (const auto& row : cases) EXPECT_EQ(base64_encode(row.bytes), row.text) << row.text;
}

// 32 bytes are 256 bits, but 43 characters carry 258, so the last two bits must be zero: E (4) may
// stand before the =, B (1) may not. Length alone does not decide it, as 31 and 33 bytes also
// encode to 44 characters.
TEST(VaultKeyText, OnlyThe44CharacterFormOf32Bytes) {
  const std::string zeros = base64_encode(std::string(32, '\0'));
  const std::string ones = base64_encode(std::string(32, '\xff'));
  struct {
    std::string text;
    bool valid;
  } const cases[] = {
      {zeros, true},
      {ones, true},
      {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAB=", false},  // bits past the 32nd byte
      {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAE=", true},
      {zeros.substr(0, 43), false},
      {zeros + "=", false},
      {zeros.substr(0, 43) + "A", false},
      {base64_encode(std::string(31, '\0')), false},
      {base64_encode(std::string(33, '\0')), false},
      {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA-=", false},
      {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n=", false},
      {"", false},
  };
  for (const auto& row : cases) EXPECT_EQ(is_vault_key_text(row.text), row.valid) << row.text;
}

TEST(VaultKey, FreshKeysHaveTheFormAndDiffer) {
  std::set<std::string> keys;
  for (int i = 0; i < 16; ++i) {
    auto key = draw_vault_key();
    // Stops the test before the key is dereferenced below.
    ASSERT_TRUE(key.has_value());
    EXPECT_TRUE(is_vault_key_text(*key)) << *key;
    keys.insert(*key);
  }
  // The set drops duplicates, so 16 entries mean that no two draws were equal.
  EXPECT_EQ(keys.size(), 16u);
}

// A stored text that lacks the key's form is answered just like no key at all. This also keeps a
// stray quote, as in the last case, out of the JSON.
TEST(VaultKeyAnswer, NullForNoneAndForSomethingElse) {
  const std::string key = base64_encode(std::string(32, 'k'));
  struct {
    std::optional<std::string> stored;
    std::string answer;
  } const cases[] = {
      {key, R"({"vaultKey":")" + key + R"("})"}, {std::nullopt, R"({"vaultKey":null})"},
      {"hunter2", R"({"vaultKey":null})"},       {"", R"({"vaultKey":null})"},
      {key + "\"", R"({"vaultKey":null})"},
  };
  for (const auto& row : cases) {
    // Both branches need a common type, hence the spelled-out optional; the view points into
    // `row.stored`, which outlives the call.
    EXPECT_EQ(
        vault_key_answer(row.stored ? std::optional<std::string_view>(*row.stored) : std::nullopt),
        row.answer);
  }
}

}  // namespace
}  // namespace tarnwick
