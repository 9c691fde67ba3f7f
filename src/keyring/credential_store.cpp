// The keyring commands on the Windows Credential Manager; see credential_store.h. The key
// is the credential's blob, its 44 ASCII characters as they are sent to the page.
#include "keyring/credential_store.h"

#include <windows.h>
// After windows.h, which it needs.
#include <wincred.h>

#include <optional>
#include <string>

#include "app_config.h"
#include "core/wide_text.h"
#include "keyring/keyring_commands.h"

namespace tarnwick {

namespace {

// Any failure but "not found": for instance a logon session that keeps no credentials
// (ERROR_NO_SUCH_LOGON_SESSION: a service's, a network logon's) or a target name past the
// limit. The page counts the keyring as absent, as for the Secret Service's failures.
Outcome failure(DWORD error) {
  return Outcome::error(keyring_failure(
      KeyringFault::kService, 0, "the Credential Manager failed: " + system_error_text(error)));
}

Outcome load(const std::wstring& target) {
  PCREDENTIALW found = nullptr;
  if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &found)) {
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_FOUND) return Outcome::value(vault_key_answer(std::nullopt));
    return failure(error);
  }
  const std::string blob(reinterpret_cast<const char*>(found->CredentialBlob),
                         found->CredentialBlobSize);
  CredFree(found);
  return Outcome::value(vault_key_answer(blob));
}

Outcome create(const std::wstring& target) {
  std::optional<std::string> key = draw_vault_key();
  if (!key) {
    return Outcome::error(keyring_failure(KeyringFault::kService, 0, "no random source"));
  }
  std::wstring comment = to_wide(kVaultKeyLabel);
  std::wstring user = to_wide(app_config::kProductName);
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = const_cast<wchar_t*>(target.c_str());
  credential.Comment = comment.data();
  credential.CredentialBlobSize = static_cast<DWORD>(key->size());
  credential.CredentialBlob = reinterpret_cast<LPBYTE>(key->data());
  // This user on this computer: not roaming with the profile, as the data folder does not.
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  credential.UserName = user.data();
  if (!CredWriteW(&credential, 0)) return failure(GetLastError());
  return Outcome::value(vault_key_answer(*key));
}

Outcome forget(const std::wstring& target) {
  if (!CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) {
    const DWORD error = GetLastError();
    if (error != ERROR_NOT_FOUND) return failure(error);
  }
  return Outcome::value("null");
}

}  // namespace

std::string vault_key_target(std::string_view data_folder) {
  return std::string(kVaultKeySchema) + ":" + std::string(data_folder);
}

void CredentialStore::run(KeyringCommand command, Reply reply) {
  const std::wstring target = to_wide(vault_key_target(data_folder_));
  switch (command) {
    case KeyringCommand::kLoadVaultKey:
      reply(load(target));
      return;
    case KeyringCommand::kCreateVaultKey:
      reply(create(target));
      return;
    case KeyringCommand::kForgetVaultKey:
      reply(forget(target));
      return;
  }
}

}  // namespace tarnwick
