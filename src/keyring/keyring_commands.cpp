// The keyring commands without GLib; see keyring_commands.h.
#include "keyring/keyring_commands.h"

#include <algorithm>

#include "core/json_text.h"
#include "keyring/random_bytes.h"

namespace tarnwick {

// Builds the texts that keyring commands answer with and handles the vault key's own form. A fresh
// key travels from draw_vault_key through base64_encode, and vault_key_answer passes any key
// through is_vault_key_text before quoting it as JSON. Failures share one prefix, and the
// service's detail is used for kService alone, with a fixed text when it is empty.
std::string keyring_failure(KeyringFault fault, std::uint64_t timeout_ms, std::string_view detail) {
  std::string text(kKeyringUnavailable);
  switch (fault) {
    case KeyringFault::kTimedOut:
      return text + "no answer within " + std::to_string(timeout_ms) + " ms";
    case KeyringFault::kLocked:
      return text + "the keyring is locked";
    case KeyringFault::kService:
      return text.append(detail.empty() ? std::string_view("the Secret Service failed") : detail);
  }
  return text;
}

std::string base64_encode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounds up to whole groups of three: 32 bytes give 34 / 3 * 4 = 44 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Adding to i avoids the unsigned wrap that size() - 2 would give for fewer than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const auto n = (std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16) |
                   (std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8) |
                   std::uint32_t{static_cast<unsigned char>(bytes[i + 2])};
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  // One or two bytes are left, placed in the high bits with zeros below. The single byte "M"
  // (0x4D) gives indices 19 and 16, hence "TQ==".
  if (i < bytes.size()) {
    auto n = std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
    const bool two = i + 1 < bytes.size();
    if (two) n |= std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += two ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool is_vault_key_text(std::string_view text) {
  // 32 bytes: 43 Base64 digits, the last one carrying 4 bits (so its low 2 bits are 0),
  // and one "=".
  constexpr std::size_t kLength = (kVaultKeyBytes + 2) / 3 * 4;
  if (text.size() != kLength || text.back() != '=') return false;
  const auto digit = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
  };
  const std::string_view digits = text.substr(0, kLength - 1);
  if (!std::all_of(digits.begin(), digits.end(), digit)) return false;
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The 43 digits hold 258 bits for a 256-bit key, so the last index must be a multiple of 4: "A"
  // (0) and "E" (4) pass, "B" (1) fails. This refuses a second spelling of the same bytes.
  return (kAlphabet.find(digits.back()) & 3) == 0;
}

std::optional<std::string> draw_vault_key() {
  unsigned char bytes[kVaultKeyBytes];
  if (!fill_random_bytes(bytes)) return std::nullopt;
  return base64_encode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

std::string vault_key_answer(std::optional<std::string_view> stored) {
  if (!stored || !is_vault_key_text(*stored)) return R"({"vaultKey":null})";
  return R"({"vaultKey":)" + quote_json(*stored) + "}";
}

}  // namespace tarnwick
