// The keyring for the keyring commands' contract cases: seam_keyring_posix.cpp (the
// Secret Service under with_keyring.sh) and seam_keyring_win.cpp (the Credential Manager).
#pragma once

#include <ostream>
#include <string>

#include "commands/command_kinds.h"
#include "core/outcome.h"

namespace tarnwick {

// An answer as gtest prints it in a failure: its JSON or its error text.
inline void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << (outcome.ok() ? "value " + outcome.json() : "error " + outcome.error_text());
}

}  // namespace tarnwick

namespace tarnwick::seams {

// Runs a keyring command for `data_folder` on the platform's keyring (the Secret Service
// under with_keyring.sh, the Credential Manager) and returns its one answer.
Outcome run_keyring(const std::string& data_folder, KeyringCommand command);

// How many entries the keyring holds for `data_folder`, read past the launcher's own code
// (secret-tool; CredEnumerateW).
int keyring_entries(const std::string& data_folder);

// Keeps `secret` in the entry of `data_folder` past the launcher's code, as another program
// could (secret-tool; CredWriteW).
void keep_foreign_secret(const std::string& data_folder, const std::string& secret);

}  // namespace tarnwick::seams
