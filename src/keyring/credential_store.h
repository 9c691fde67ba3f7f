// The keyring commands (keyring_commands.h) on Windows: the vault key kept as one generic
// credential of the Windows Credential Manager per data folder (CredWriteW, CredReadW,
// CredDeleteW), persisted for this user on this computer only. The page gets the same
// answers and failure texts as from the Secret Service on Linux; the Credential Manager's
// own errors become "keyring unavailable: " + the system's description. It has no locked
// state and answers locally, so there is no time-out to keep.
// Threads: any; the host calls `run` on the UI thread.
#pragma once

#include <string>
#include <string_view>

#include "commands/command_kinds.h"
#include "core/outcome.h"

namespace tarnwick {

// The credential's target name for `data_folder` (UTF-8):
// "com.tarnwick.Launcher.VaultKey:" + the folder. The Credential Manager compares target
// names without regard to case, as Windows compares the folder's path.
std::string vault_key_target(std::string_view data_folder);

class CredentialStore {
 public:
  // `data_folder` (UTF-8) tells this launcher's key apart from others.
  explicit CredentialStore(std::string data_folder) : data_folder_(std::move(data_folder)) {}

  // Runs `command`; `reply` receives exactly one outcome, before `run` returns.
  void run(KeyringCommand command, Reply reply);

 private:
  const std::string data_folder_;
};

}  // namespace tarnwick
