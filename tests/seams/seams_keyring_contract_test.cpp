// The keyring commands' contract, run natively on Linux against a real Secret Service
// (with_keyring.sh, unlocked) and under Wine against the Credential Manager. Only Linux has
// a keyring that is locked, missing or silent (secret_store_test.cpp covers those).
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "keyring/keyring_commands.h"
#include "seam_keyring.h"
#include "seam_platform.h"

namespace tarnwick {
namespace {

using seams::joined;
using seams::ScratchTest;

// ---- The keyring commands ----

// Forgets the keys of the folders a case used, however far it got, so a failed run leaves
// nothing in the keyring.
class Keyring : public ScratchTest {
 protected:
  void TearDown() override {
    for (const std::string& folder : used_) {
      seams::run_keyring(folder, KeyringCommand::kForgetVaultKey);
    }
    ScratchTest::TearDown();
  }
  const std::string& use(std::string folder) { return used_.emplace_back(std::move(folder)); }

 private:
  std::vector<std::string> used_;
};

// One script of commands over three data folders (the last one Cyrillic): each step's
// answer, and how many entries the keyring then holds for the folder, read past the
// launcher's code.
TEST_F(Keyring, KeepsOneKeyPerDataFolderThroughLoadCreateAndForget) {
  enum class Answer { kNoKey, kNewKey, kKeyOf, kNull };
  struct Step {
    int folder;
    KeyringCommand command;
    Answer answer;
    char key;  // kNewKey: the name it gets; kKeyOf: the name it must equal
    int entries;
  };
  using enum KeyringCommand;
  const Step steps[] = {
      {0, kLoadVaultKey, Answer::kNoKey, 0, 0},  // nothing kept yet
      {0, kCreateVaultKey, Answer::kNewKey, 'a', 1},
      {0, kLoadVaultKey, Answer::kKeyOf, 'a', 1},     // the same key back
      {0, kCreateVaultKey, Answer::kNewKey, 'b', 1},  // a new key replaces the old one
      {0, kLoadVaultKey, Answer::kKeyOf, 'b', 1},
      {1, kLoadVaultKey, Answer::kNoKey, 0, 0},  // another folder has none of its own
      {1, kCreateVaultKey, Answer::kNewKey, 'c', 1},
      {0, kLoadVaultKey, Answer::kKeyOf, 'b', 1},  // and leaves the first one's alone
      {0, kForgetVaultKey, Answer::kNull, 0, 0},
      {0, kLoadVaultKey, Answer::kNoKey, 0, 0},
      {0, kForgetVaultKey, Answer::kNull, 0, 0},   // forgetting twice is no failure
      {1, kLoadVaultKey, Answer::kKeyOf, 'c', 1},  // forgetting one folder's key kept this
      {2, kCreateVaultKey, Answer::kNewKey, 'd', 1},
      {2, kLoadVaultKey, Answer::kKeyOf, 'd', 1},
      {1, kForgetVaultKey, Answer::kNull, 0, 0},
      {2, kForgetVaultKey, Answer::kNull, 0, 0},
      {2, kLoadVaultKey, Answer::kNoKey, 0, 0},
  };
  const std::array<std::string, 3> folders{use(joined(scratch_, "one")),
                                           use(joined(scratch_, "two")),
                                           use(joined(joined(scratch_, "Мария"), "данные"))};
  std::map<char, std::string> keys;
  const auto key_in = [](const Outcome& outcome) -> std::string {
    const std::string prefix = R"({"vaultKey":")";
    if (!outcome.ok() || !outcome.json().starts_with(prefix)) return {};
    return outcome.json().substr(prefix.size(), 44);
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1));
    const Outcome outcome = seams::run_keyring(folders[step.folder], step.command);
    ASSERT_TRUE(outcome.ok()) << outcome.error_text();
    switch (step.answer) {
      case Answer::kNoKey:
        EXPECT_EQ(outcome.json(), R"({"vaultKey":null})");
        break;
      case Answer::kNull:
        EXPECT_EQ(outcome.json(), "null");
        break;
      case Answer::kNewKey: {
        const std::string key = key_in(outcome);
        ASSERT_TRUE(is_vault_key_text(key)) << outcome.json();
        EXPECT_EQ(outcome.json(), R"({"vaultKey":")" + key + R"("})");
        for (const auto& [name, seen] : keys) EXPECT_NE(key, seen) << "same as " << name;
        keys[step.key] = key;
        break;
      }
      case Answer::kKeyOf:
        EXPECT_EQ(key_in(outcome), keys[step.key]) << outcome.json();
        break;
    }
    EXPECT_EQ(seams::keyring_entries(folders[step.folder]), step.entries);
  }
}

// Something else kept in the key's place (another program, an older form of the key) is
// no key: the page is told there is none, and the key it then creates replaces it.
TEST_F(Keyring, ASecretThatIsNoVaultKeyIsNoneAndIsReplaced) {
  const std::string folder = use(joined(scratch_, "чужой"));
  // The form of a key with a line break after it, as a shell would store it.
  const std::string key_and_newline = std::string(43, 'A') + "=\n";
  for (const std::string& foreign : {std::string("не ключ"), key_and_newline}) {
    seams::keep_foreign_secret(folder, foreign);
    ASSERT_EQ(seams::keyring_entries(folder), 1);
    EXPECT_EQ(seams::run_keyring(folder, KeyringCommand::kLoadVaultKey),
              Outcome::value(R"({"vaultKey":null})"));
    const Outcome created = seams::run_keyring(folder, KeyringCommand::kCreateVaultKey);
    ASSERT_TRUE(created.ok()) << created.error_text();
    EXPECT_EQ(seams::run_keyring(folder, KeyringCommand::kLoadVaultKey), created);
    EXPECT_EQ(seams::keyring_entries(folder), 1);
  }
}

// A keyring that refuses to keep the key: the page is told it is unavailable, never given
// a key that was not kept (it would seal the password with a key lost at the next start).
// Only the Credential Manager can be made to refuse here: a target name past its limit
// (32767 characters on Windows, the registry's 255 under Wine). The Secret Service's
// refusals (locked, missing, silent) are secret_store_test.cpp's.
TEST_F(Keyring, AKeyThatCannotBeKeptIsNoKey) {
  if (std::string_view(seams::kPlatform) != "windows") {
    GTEST_SKIP() << "the Secret Service keeps any folder's key; its refusals are tested apart";
  }
  const std::string folder = joined(scratch_, std::string(40000, 'x'));
  const Outcome created = seams::run_keyring(folder, KeyringCommand::kCreateVaultKey);
  ASSERT_FALSE(created.ok()) << created.json();
  const std::string prefix = "keyring unavailable: the Credential Manager failed: ";
  EXPECT_TRUE(created.error_text().starts_with(prefix)) << created.error_text();
  EXPECT_GT(created.error_text().size(), prefix.size()) << created.error_text();
  EXPECT_EQ(seams::keyring_entries(folder), 0);
}

}  // namespace
}  // namespace tarnwick
