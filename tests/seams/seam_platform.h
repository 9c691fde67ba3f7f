// What the seams' contract cases need of the platform they run on, beyond the seams
// themselves: a scratch folder, pointing the user's data folder somewhere, running the
// keyring commands to their answer, counting the keyring's entries, the session claim, and
// starting this same test program again as a second process. One file per platform
// (seam_platform_posix.cpp, seam_platform_win.cpp); every text is UTF-8.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "commands/command_kinds.h"
#include "core/outcome.h"
#include "host_logic/single_instance.h"

namespace tarnwick {

// The claim's words as gtest prints them in a failure.
inline void PrintTo(LockState state, std::ostream* out) {
  constexpr const char* kNames[] = {"not tried", "taken", "held elsewhere", "unavailable"};
  *out << kNames[static_cast<int>(state)];
}
inline void PrintTo(InstanceRole role, std::ostream* out) {
  constexpr const char* kNames[] = {"primary", "hand over", "stand down"};
  *out << kNames[static_cast<int>(role)];
}

}  // namespace tarnwick

namespace tarnwick::seams {

// The platform's name in messages: "linux" or "windows".
extern const char* const kPlatform;

// The path separator data_folder() joins with.
extern const char kSeparator;

// A fresh, empty folder for one test, named with Cyrillic letters; removed by the caller
// with its parent.
std::string make_scratch_folder();

inline std::filesystem::path fs_path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string joined(const std::string& folder, const std::string& name) {
  return folder + kSeparator + name;
}

// A scratch folder for one test, removed after it.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override { scratch_ = seams::make_scratch_folder(); }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(fs_path(scratch_).parent_path(), ignored);
  }
  std::string scratch_;
};

// Makes the user's own data folder `base` for this process (Linux: XDG_DATA_HOME;
// Windows: the Local AppData known folder, for this user) until the returned object goes.
class PointedDataFolder {
 public:
  virtual ~PointedDataFolder() = default;
};
std::unique_ptr<PointedDataFolder> point_user_data_at(const std::string& base);

// Sets the environment variable `name` to `value` (UTF-8) for this process, or unsets it
// for nothing, until the returned object goes. (Windows keeps no empty variables: an
// empty value unsets it there too.)
class SetVariable {
 public:
  virtual ~SetVariable() = default;
};
std::unique_ptr<SetVariable> set_variable(const std::string& name,
                                          const std::optional<std::string>& value);

// The session claim: the lock file under `place` on Linux, the named mutex `place` on
// Windows, held for this object's life.
class SessionClaim {
 public:
  virtual ~SessionClaim() = default;
  virtual LockState state() const = 0;  // kTaken, kHeldElsewhere or kUnavailable
  virtual InstanceRole role() const = 0;
};
std::unique_ptr<SessionClaim> claim_session(const std::string& place);

// A place for claims no other test or launcher uses.
std::string fresh_claim_place();

// The role a second launcher takes while the first runs: kStandDown where the fallback
// lock decides (Linux without a session bus), kHandOver on Windows.
extern const InstanceRole kSecondLauncherRole;

// This test program started again with `arguments`, its standard input and output piped
// to this process, handles and descriptors open for inheritance passed on as the platform
// does for any child.
class Child {
 public:
  virtual ~Child() = default;
  // The next line the child wrote, without its line break; empty at its end.
  virtual std::string read_line() = 0;
  // Closes the child's standard input and waits for it to end; its exit status.
  virtual int finish() = 0;
};
std::unique_ptr<Child> start_self(const std::vector<std::string>& arguments);

// While the returned object lives, a signal interrupts the calling thread every 50 us, with
// a handler that does not restart system calls, so a long one returns early (Linux). Null
// where no such interruption exists (Windows).
class Interruptions {
 public:
  virtual ~Interruptions() = default;
};
std::unique_ptr<Interruptions> interrupt_this_thread();

// Records argv[0] for start_self. Called by main().
void remember_program(const char* argv0);

// Ends this process at once with `status`: no destructors, no clean-up of its own.
[[noreturn]] void end_abruptly(int status);

}  // namespace tarnwick::seams
