// The Secret Service for the keyring's contract cases (run under with_keyring.sh).
#include <glib.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "keyring/secret_service.h"
#include "seam_keyring.h"

namespace tarnwick::seams {

Outcome run_keyring(const std::string& data_folder, KeyringCommand command) {
  SecretStore store(data_folder, 5000);
  std::optional<Outcome> answer;
  store.run(command, [&](Outcome outcome) { answer = std::move(outcome); });
  while (!answer) g_main_context_iteration(nullptr, TRUE);
  return *answer;
}

int keyring_entries(const std::string& data_folder) {
  // Each item secret-tool finds starts with its object path in brackets.
  const std::string command =
      "secret-tool search --all application com.tarnwick.Launcher folder '" + data_folder +
      "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  int items = 0;
  std::array<char, 512> line{};
  while (pipe && std::fgets(line.data(), line.size(), pipe.get()) != nullptr) {
    if (line[0] == '[') ++items;
  }
  return items;
}

void keep_foreign_secret(const std::string& data_folder, const std::string& secret) {
  // The launcher's schema name is an attribute too (libsecret's own "xdg:schema").
  const std::string command =
      "printf %s '" + secret +
      "' | secret-tool store --label=foreign xdg:schema com.tarnwick.Launcher.VaultKey "
      "application com.tarnwick.Launcher folder '" +
      data_folder + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace tarnwick::seams
