// The keyring for the keyring commands' contract cases: seam_keyring_posix.cpp (the
// Secret Service under with_keyring.sh) and seam_keyring_win.cpp (the Credential Manager).
#pragma once

#include <string>

#include "commands/command_kinds.h"
#include "core/outcome.h"

namespace tarnwick::seams {

// Runs a keyring command for `data_folder` on the platform's keyring (the Secret Service
// under with_keyring.sh, the Credential Manager) and returns its one answer.
Outcome run_keyring(const std::string& data_folder, KeyringCommand command);

// How many entries the keyring holds for `data_folder`, read past the launcher's own code
// (secret-tool; CredEnumerateW).
int keyring_entries(const std::string& data_folder);

}  // namespace tarnwick::seams
