// The keyring commands against a real Secret Service on a private session bus
// (with_keyring.sh). Each suite needs one state of the keyring; CTest runs each under its
// own bus with a filter: UnlockedKeyring, NoKeyring, HangingKeyring.
#include <glib.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "keyring/secret_service.h"

namespace tarnwick {
namespace {

constexpr std::uint64_t kTimeoutMs = 5000;

// Runs one command on this thread's main loop until it answers.
Outcome run(SecretStore& store, KeyringCommand command) {
  std::optional<Outcome> answer;
  int answers = 0;
  store.run(command, [&](Outcome outcome) {
    ++answers;
    answer = std::move(outcome);
  });
  while (!answer) g_main_context_iteration(nullptr, TRUE);
  // A late callback of the cancelled call must not answer a second time.
  for (int i = 0; i < 20 && g_main_context_pending(nullptr); ++i) {
    g_main_context_iteration(nullptr, FALSE);
  }
  EXPECT_EQ(answers, 1);
  return *answer;
}

// What secret-tool finds for the launcher's items (one block per item).
std::string search_items(const std::string& folder) {
  const std::string command =
      "secret-tool search --all application com.tarnwick.Launcher folder '" + folder + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string text;
  std::array<char, 256> chunk{};
  while (pipe && fgets(chunk.data(), chunk.size(), pipe.get()) != nullptr) text += chunk.data();
  return text;
}

std::string key_of(const Outcome& outcome) {
  EXPECT_TRUE(outcome.ok()) << outcome.error_text();
  const std::string prefix = R"({"vaultKey":")";
  if (!outcome.ok() || !outcome.json().starts_with(prefix)) return {};
  return outcome.json().substr(prefix.size(), 44);
}

const Outcome kNoKey = Outcome::value(R"({"vaultKey":null})");

TEST(UnlockedKeyring, CreatesLoadsAndForgetsTheKey) {
  SecretStore store("/data/one", kTimeoutMs);
  EXPECT_EQ(run(store, KeyringCommand::kLoadVaultKey), kNoKey);

  const std::string key = key_of(run(store, KeyringCommand::kCreateVaultKey));
  EXPECT_TRUE(is_vault_key_text(key)) << key;
  EXPECT_EQ(key_of(run(store, KeyringCommand::kLoadVaultKey)), key);
  const std::string found = search_items("/data/one");
  EXPECT_NE(found.find("label = TarnwickLauncher: key of the remembered password"),
            std::string::npos)
      << found;
  EXPECT_NE(found.find("secret = " + key), std::string::npos) << found;

  EXPECT_EQ(run(store, KeyringCommand::kForgetVaultKey), Outcome::value("null"));
  EXPECT_EQ(run(store, KeyringCommand::kLoadVaultKey), kNoKey);
  EXPECT_EQ(search_items("/data/one"), "");
  // Forgetting when nothing is kept is no failure.
  EXPECT_EQ(run(store, KeyringCommand::kForgetVaultKey), Outcome::value("null"));
}

TEST(UnlockedKeyring, CreatingAgainReplacesTheKey) {
  SecretStore store("/data/again", kTimeoutMs);
  const std::string first = key_of(run(store, KeyringCommand::kCreateVaultKey));
  const std::string second = key_of(run(store, KeyringCommand::kCreateVaultKey));
  EXPECT_NE(first, second);
  EXPECT_EQ(key_of(run(store, KeyringCommand::kLoadVaultKey)), second);
  const std::string found = search_items("/data/again");
  EXPECT_EQ(found.find("secret = " + first), std::string::npos) << found;
  run(store, KeyringCommand::kForgetVaultKey);
}

TEST(UnlockedKeyring, EachDataFolderHasItsOwnKey) {
  SecretStore one("/data/a", kTimeoutMs);
  SecretStore two("/data/b", kTimeoutMs);
  const std::string a = key_of(run(one, KeyringCommand::kCreateVaultKey));
  EXPECT_EQ(run(two, KeyringCommand::kLoadVaultKey), kNoKey);
  const std::string b = key_of(run(two, KeyringCommand::kCreateVaultKey));
  EXPECT_NE(a, b);
  run(one, KeyringCommand::kForgetVaultKey);
  EXPECT_EQ(run(one, KeyringCommand::kLoadVaultKey), kNoKey);
  EXPECT_EQ(key_of(run(two, KeyringCommand::kLoadVaultKey)), b);
  run(two, KeyringCommand::kForgetVaultKey);
}

TEST(UnlockedKeyring, ATimeOutOfZeroAnswersAtOnce) {
  SecretStore store("/data/zero", 0);
  EXPECT_EQ(run(store, KeyringCommand::kLoadVaultKey),
            Outcome::error("keyring unavailable: no answer within 0 ms"));
}

// Runs under an unlocked keyring and locks it; nothing on the private bus can prompt for
// the password, so the unlock the commands ask for is refused.
TEST(LockedKeyring, LoadingCountsAsLockedWhenTheUnlockIsRefused) {
  SecretStore store("/data/locked", kTimeoutMs);
  key_of(run(store, KeyringCommand::kCreateVaultKey));
  ASSERT_EQ(std::system("gdbus call --session --dest org.freedesktop.secrets "
                        "--object-path /org/freedesktop/secrets "
                        "--method org.freedesktop.Secret.Service.Lock "
                        "\"['/org/freedesktop/secrets/collection/login']\" >/dev/null"),
            0);
  EXPECT_EQ(run(store, KeyringCommand::kLoadVaultKey),
            Outcome::error("keyring unavailable: the keyring is locked"));
  const Outcome created = run(store, KeyringCommand::kCreateVaultKey);
  EXPECT_FALSE(created.ok()) << created.json();
  if (!created.ok()) {
    EXPECT_TRUE(created.error_text().starts_with("keyring unavailable: "));
  }
}

TEST(NoKeyring, EveryCommandFailsWithTheServiceReason) {
  SecretStore store("/data/none", kTimeoutMs);
  for (auto command : {KeyringCommand::kLoadVaultKey, KeyringCommand::kCreateVaultKey,
                       KeyringCommand::kForgetVaultKey}) {
    const Outcome outcome = run(store, command);
    ASSERT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.error_text().starts_with("keyring unavailable: ")) << outcome.error_text();
    EXPECT_EQ(outcome.error_text().find("no answer within"), std::string::npos)
        << outcome.error_text();
  }
}

TEST(HangingKeyring, EveryCommandAnswersWithTheTimeOut) {
  SecretStore store("/data/hanging", 400);
  for (auto command : {KeyringCommand::kLoadVaultKey, KeyringCommand::kCreateVaultKey,
                       KeyringCommand::kForgetVaultKey}) {
    const gint64 start = g_get_monotonic_time();
    EXPECT_EQ(run(store, command), Outcome::error("keyring unavailable: no answer within 400 ms"));
    // The answer comes from the time-out, not before it.
    EXPECT_GE(g_get_monotonic_time() - start, 400 * 1000);
  }
}

}  // namespace
}  // namespace tarnwick
