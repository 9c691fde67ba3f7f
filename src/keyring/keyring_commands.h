// The keyring commands: the page's way to keep the key that seals its remembered password
// in the desktop keyring (the Secret Service on Linux, the Credential Manager on Windows).
// This part is free of GLib: the answers, the failure texts, the key's form and how a fresh
// key is drawn. secret_service.h and credential_store.h run the commands against the
// keyring; their names and who may call them are rows of the command
// table (commands/command_table.h).
//
// The keyring commands take no input; like every command without input they ignore the
// arguments they are sent.
//   kLoadVaultKey    -> {"vaultKey": <key>} or {"vaultKey": null} (no key kept)
//   kCreateVaultKey  -> {"vaultKey": <key>}, a fresh key now kept in the keyring
//   kForgetVaultKey  -> null, and no key is kept any more
// A keyring that is missing, does not answer within the request time-out, or stays locked
// rejects with "keyring unavailable: " + description; the page then counts it as absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_kinds.h"

namespace tarnwick {

inline constexpr std::string_view kKeyringUnavailable = "keyring unavailable: ";

// Why the keyring could not serve a command.
enum class KeyringFault {
  kTimedOut,  // no answer within the request time-out
  kLocked,    // locked, and the user did not unlock it
  kService,   // no Secret Service on the bus, or it answered with an error
};

// "keyring unavailable: " followed by the description of `fault`; `detail` is the
// service's own message (kService) and `timeout_ms` the time-out (kTimedOut).
std::string keyring_failure(KeyringFault fault, std::uint64_t timeout_ms,
                            std::string_view detail = {});

// The secret item the key lives in: schema name, label and the attribute values that
// find it. `data_folder` is the web view's data folder, so two launchers with different
// data folders never share a key.
inline constexpr std::string_view kVaultKeySchema = "com.tarnwick.Launcher.VaultKey";
inline constexpr std::string_view kVaultKeyLabel =
    "TarnwickLauncher: key of the remembered password";
inline constexpr std::string_view kApplicationAttribute = "application";
inline constexpr std::string_view kFolderAttribute = "folder";

// A vault key as kept in the keyring and sent to the page: padded standard Base64 of 32
// bytes (44 characters).
inline constexpr std::size_t kVaultKeyBytes = 32;

// True when `text` is a vault key in that form.
bool is_vault_key_text(std::string_view text);

// A fresh vault key from the system's random source (random_bytes.h), or nothing when it
// cannot be read.
std::optional<std::string> draw_vault_key();

// The answer of load and create: {"vaultKey":"…"} or {"vaultKey":null}. A stored secret
// that is not a vault key (written by someone else) counts as none.
std::string vault_key_answer(std::optional<std::string_view> stored);

// Padded standard Base64 of `bytes`.
std::string base64_encode(std::string_view bytes);

}  // namespace tarnwick
