// The platform seams' contract: one set of cases, run natively on Linux and under Wine for
// Windows, against the real parts (the kernel's and BCrypt's random source, the user's
// data folder, the Secret Service or the Credential Manager, a second real process).
// Rows that only one platform has say so; seam_platform_*.cpp does what differs in set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host_logic/data_folder.h"
#include "host_logic/private_folder.h"
#include "host_logic/single_instance.h"
#include "keyring/keyring_commands.h"
#include "keyring/random_bytes.h"
#include "seam_platform.h"

namespace tarnwick {
namespace {

using seams::fs_path;
using seams::joined;
using seams::kPlatform;
using seams::ScratchTest;

// ---- The random source of the vault key ----

bool all_zero(std::span<const unsigned char> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](unsigned char b) { return b == 0; });
}

TEST(RandomSource, FillsEveryByteOfShortAndLongRequests) {
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{32}, std::size_t{1} << 20}) {
    std::vector<unsigned char> first(size, 0);
    std::vector<unsigned char> second(size, 0);
    ASSERT_TRUE(fill_random_bytes(first)) << size;
    ASSERT_TRUE(fill_random_bytes(second)) << size;
    if (size < 32) continue;  // a short draw may be all zeros by chance
    const std::span<const unsigned char> whole(first);
    // Zero bytes in a row of 32 at the start or end: 2^-256 by chance, certain when a part
    // of the request was never filled.
    EXPECT_FALSE(all_zero(whole.first(32))) << size;
    EXPECT_FALSE(all_zero(whole.last(32))) << size;
    EXPECT_NE(first, second) << size;
  }
}

// A long draw that a signal interrupts returns part of what was asked (Linux); the rest
// must still be drawn, not left as it was.
TEST(RandomSource, FillsEveryByteWhenTheDrawIsInterrupted) {
  std::vector<unsigned char> bytes(std::size_t{64} << 20);
  for (int round = 0; round < 4; ++round) {
    std::fill(bytes.begin(), bytes.end(), 0);
    bool filled = false;
    {
      const auto interruptions = seams::interrupt_this_thread();
      if (!interruptions) GTEST_SKIP() << "no signals interrupt a draw on " << kPlatform;
      filled = fill_random_bytes(bytes);
    }
    ASSERT_TRUE(filled);
    const std::span<const unsigned char> whole(bytes);
    EXPECT_FALSE(all_zero(whole.last(32))) << "round " << round;
  }
}

TEST(RandomSource, DrawsVaultKeysOfTheirFormThatDiffer) {
  std::set<std::string> keys;
  for (int i = 0; i < 8; ++i) {
    const std::optional<std::string> key = draw_vault_key();
    ASSERT_TRUE(key);
    EXPECT_TRUE(is_vault_key_text(*key)) << *key;
    keys.insert(*key);
  }
  EXPECT_EQ(keys.size(), 8u);
}

// ---- The data folder ----

using DataFolder = ScratchTest;

// The user's own data folder under a Cyrillic account name: the data folder is the
// identifier under it, in UTF-8, and names the folder that make_private_folder makes and
// files can be written into (a text that went through the wrong code page names another).
TEST_F(DataFolder, IsTheIdentifierUnderTheUsersCyrillicFolder) {
  const std::string base = joined(joined(joined(scratch_, "Пользователь"), "AppData"), "Local");
  std::filesystem::create_directories(fs_path(base));
  const auto pointed = seams::point_user_data_at(base);

  const Result<std::string> folder = data_folder();
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(*folder, joined(base, "com.tarnwick.Launcher"));

  EXPECT_EQ(make_private_folder(*folder), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_directory(fs_path(*folder)));
  const std::filesystem::path file = fs_path(joined(*folder, "Хранилище.txt"));
  std::ofstream(file) << "сохранено";
  std::string read;
  std::getline(std::ifstream(file), read);
  EXPECT_EQ(read, "сохранено");
}

// What the data folder is read from, and what it is not.
struct FolderSource {
  const char* platform;  // the one platform the row is for
  const char* what;
  std::vector<std::pair<std::string, std::optional<std::string>>> variables;  // nullopt: unset
  const char* base_below_scratch;  // nullptr: the pointed folder itself
};

TEST_F(DataFolder, IsReadFromItsOwnSourceOnly) {
  const std::string pointed_base = joined(scratch_, "Данные");
  std::filesystem::create_directories(fs_path(pointed_base));
  const std::string home = joined(scratch_, "Дом");
  const FolderSource rows[] = {
      // Windows keeps a copy of the folder in the environment; anyone can change it.
      {"windows",
       "LOCALAPPDATA is not asked",
       {{"LOCALAPPDATA", joined(scratch_, "Ложный")}},
       nullptr},
      {"linux", "XDG_DATA_HOME is", {{"XDG_DATA_HOME", pointed_base}}, nullptr},
      {"linux",
       "an unset XDG_DATA_HOME falls back to ~/.local/share",
       {{"XDG_DATA_HOME", std::nullopt}, {"HOME", home}},
       "Дом/.local/share"},
      {"linux",
       "an empty XDG_DATA_HOME falls back to ~/.local/share",
       {{"XDG_DATA_HOME", ""}, {"HOME", home + "//"}},
       "Дом/.local/share"},
  };
  const auto pointed = seams::point_user_data_at(pointed_base);
  for (const FolderSource& row : rows) {
    if (std::string_view(row.platform) != kPlatform) continue;
    std::vector<std::unique_ptr<seams::SetVariable>> variables;
    for (const auto& [name, value] : row.variables) {
      variables.push_back(seams::set_variable(name, value));
    }
    const std::string base =
        row.base_below_scratch ? joined(scratch_, row.base_below_scratch) : pointed_base;
    const Result<std::string> folder = data_folder();
    ASSERT_TRUE(folder) << row.what << ": " << folder.error();
    EXPECT_EQ(*folder, joined(base, "com.tarnwick.Launcher")) << row.what;
  }
}

// ---- The private folder ----

using PrivateFolder = ScratchTest;

// What make_private_folder does with what it finds; on Linux it also takes other accounts'
// modes away (private_folder_test.cpp), on Windows the folder keeps the rights it inherits.
TEST_F(PrivateFolder, IsMadeKeptOrLeftAloneByWhatIsThere) {
  struct Row {
    const char* what;
    const char* path;  // below the scratch folder
    const char* file_in_the_way;
    std::optional<std::string> reason;
  };
  const Row rows[] = {
      {"missing, with missing parents", "Нет/ещё/профиль", nullptr, std::nullopt},
      {"already there", "Есть", nullptr, std::nullopt},
      {"a file in the way", "Файл", "Файл", "it is not a folder"},
  };
  std::filesystem::create_directories(fs_path(joined(scratch_, "Есть")));
  std::ofstream(fs_path(joined(scratch_, "Файл"))) << "не папка";
  for (const Row& row : rows) {
    std::string path = scratch_;
    for (const char* part = row.path; *part != '\0';) {
      const char* end = std::find(part, part + std::char_traits<char>::length(part), '/');
      path = joined(path, std::string(part, end));
      part = *end == '/' ? end + 1 : end;
    }
    const std::optional<FolderFault> fault = make_private_folder(path);
    if (row.reason) {
      ASSERT_TRUE(fault) << row.what;
      EXPECT_EQ(fault->path, path) << row.what;
      EXPECT_EQ(fault->reason, *row.reason) << row.what;
      std::string content;
      std::getline(std::ifstream(fs_path(path)), content);
      EXPECT_EQ(content, "не папка") << row.what;
    } else {
      EXPECT_EQ(fault, std::nullopt) << row.what << ": " << (fault ? fault->reason : "");
      EXPECT_TRUE(std::filesystem::is_directory(fs_path(path))) << row.what;
    }
  }
}

// ---- One launcher per session ----

// The children this program starts of itself for the cases below.
//   hold <place>          claims, prints the state, holds the claim until its input ends
//   hold-and-end <place>  claims, prints the state, ends at once without letting go
//   idle                  prints "ready", waits until its input ends
int run_child(const std::vector<std::string>& arguments) {
  const std::string& mode = arguments.at(0);
  if (mode == "idle") {
    std::cout << "ready" << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
    }
    return 0;
  }
  const auto claim = seams::claim_session(arguments.at(1));
  std::cout << (claim->state() == LockState::kTaken           ? "taken"
                : claim->state() == LockState::kHeldElsewhere ? "held"
                                                              : "unavailable")
            << std::endl;
  if (mode == "hold-and-end") seams::end_abruptly(0);
  for (std::string line; std::getline(std::cin, line);) {
  }
  return 0;
}

std::string state_of_another_process(const std::string& place) {
  auto child = seams::start_self({"hold", place});
  const std::string state = child->read_line();
  child->finish();
  return state;
}

TEST(SessionClaim, TheFirstLauncherTakesItAndASecondInTheSameProcessFindsItHeld) {
  const std::string place = seams::fresh_claim_place();
  auto first = seams::claim_session(place);
  ASSERT_EQ(first->state(), LockState::kTaken);
  EXPECT_EQ(first->role(), InstanceRole::kPrimary);
  auto second = seams::claim_session(place);
  EXPECT_EQ(second->state(), LockState::kHeldElsewhere);
  EXPECT_EQ(second->role(), seams::kSecondLauncherRole);
  // A second launcher letting go does not free the first one's claim...
  second.reset();
  EXPECT_EQ(seams::claim_session(place)->state(), LockState::kHeldElsewhere);
  // ...nor does one still running (handing over) keep it once the first has gone.
  second = seams::claim_session(place);
  first.reset();
  EXPECT_EQ(seams::claim_session(place)->state(), LockState::kTaken);
}

TEST(SessionClaim, AnotherProcessFindsItHeldUntilTheHolderLetsGo) {
  const std::string place = seams::fresh_claim_place();
  auto first = seams::claim_session(place);
  ASSERT_EQ(first->state(), LockState::kTaken);
  EXPECT_EQ(state_of_another_process(place), "held");
  first.reset();
  EXPECT_EQ(state_of_another_process(place), "taken");
}

TEST(SessionClaim, EndsWithTheProcessThatHeldItHoweverItEnds) {
  const std::string place = seams::fresh_claim_place();
  auto holder = seams::start_self({"hold-and-end", place});
  ASSERT_EQ(holder->read_line(), "taken");
  holder->finish();
  EXPECT_EQ(seams::claim_session(place)->state(), LockState::kTaken);
}

// The web view's helper processes are the launcher's children and may outlive it: they
// must not keep the claim, or no launcher could start until they end.
TEST(SessionClaim, ChildProcessesDoNotKeepIt) {
  const std::string place = seams::fresh_claim_place();
  auto first = seams::claim_session(place);
  ASSERT_EQ(first->state(), LockState::kTaken);
  auto helper = seams::start_self({"idle"});
  ASSERT_EQ(helper->read_line(), "ready");
  first.reset();
  EXPECT_EQ(state_of_another_process(place), "taken");
  helper->finish();
}

}  // namespace
}  // namespace tarnwick

int main(int argc, char** argv) {
  tarnwick::seams::remember_program(argv[0]);
  if (argc >= 2 && std::string_view(argv[1]) == "--seam-child") {
    return tarnwick::run_child(std::vector<std::string>(argv + 2, argv + argc));
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
