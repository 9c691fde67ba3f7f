// The Credential Manager for the keyring's contract cases.
#include <windows.h>
// After windows.h, which it needs.
#include <gtest/gtest.h>
#include <wincred.h>

#include <optional>

#include "core/wide_text.h"
#include "keyring/credential_store.h"
#include "seam_keyring.h"

namespace tarnwick::seams {

Outcome run_keyring(const std::string& data_folder, KeyringCommand command) {
  CredentialStore store(data_folder);
  std::optional<Outcome> answer;
  int answers = 0;
  store.run(command, [&](Outcome outcome) {
    ++answers;
    answer = std::move(outcome);
  });
  EXPECT_EQ(answers, 1);
  return answer.value_or(Outcome::error("no answer"));
}

int keyring_entries(const std::string& data_folder) {
  const std::wstring target = L"com.tarnwick.Launcher.VaultKey:" + to_wide(data_folder);
  DWORD count = 0;
  PCREDENTIALW* found = nullptr;
  if (!CredEnumerateW(L"com.tarnwick.Launcher.VaultKey:*", 0, &count, &found)) return 0;
  int entries = 0;
  for (DWORD i = 0; i < count; ++i) {
    if (found[i]->Type == CRED_TYPE_GENERIC && target == found[i]->TargetName) ++entries;
  }
  CredFree(found);
  return entries;
}

void keep_foreign_secret(const std::string& data_folder, const std::string& secret) {
  std::wstring target = L"com.tarnwick.Launcher.VaultKey:" + to_wide(data_folder);
  std::string blob = secret;
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = target.data();
  credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
  credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  ASSERT_TRUE(CredWriteW(&credential, 0)) << GetLastError();
}

}  // namespace tarnwick::seams
