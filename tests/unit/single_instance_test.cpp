// One launcher per session: the role table, and the fallback lock against real files.
#include "host_logic/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tarnwick {
namespace {

// Tests the choice of role as a plain table, then the lock against real files in a temporary
// folder. `take_instance_lock` yields either an `InstanceLock`, which holds the lock for as long
// as the object lives, or an alternative saying why there is none; `lock_state_of` turns that
// result into the state the role table takes. The lock tests depend on object lifetime, so where a
// result is stored or dropped is part of what they check.
struct RoleCase {
  BusRegistration bus;
  LockState lock;
  InstanceRole role;
};

// `needs_instance_lock` tells a caller whether to try the lock at all, which is why the rows with
// a bus carry `kNotTried`. With a bus, a second launcher hands over to the first; without one, it
// can only stand down.
TEST(InstanceRole, TheBusDecidesAndTheLockOnlyWithoutOne) {
  const RoleCase cases[] = {
      {BusRegistration::kPrimary, LockState::kNotTried, InstanceRole::kPrimary},
      {BusRegistration::kRemote, LockState::kNotTried, InstanceRole::kHandOver},
      {BusRegistration::kNoBus, LockState::kTaken, InstanceRole::kPrimary},
      {BusRegistration::kNoBus, LockState::kHeldElsewhere, InstanceRole::kStandDown},
      // No lock can be made at all: better a window than none.
      {BusRegistration::kNoBus, LockState::kUnavailable, InstanceRole::kPrimary},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decide_instance_role(c.bus, c.lock), c.role)
        << static_cast<int>(c.bus) << "/" << static_cast<int>(c.lock);
  }
  EXPECT_FALSE(needs_instance_lock(BusRegistration::kPrimary));
  EXPECT_FALSE(needs_instance_lock(BusRegistration::kRemote));
  EXPECT_TRUE(needs_instance_lock(BusRegistration::kNoBus));
}

TEST(InstanceLockPath, IsNamedAfterTheIdentifierInTheRuntimeFolder) {
  EXPECT_EQ(instance_lock_path("/run/user/1000"), "/run/user/1000/com.tarnwick.Launcher.lock");
  EXPECT_EQ(instance_lock_path("/run/user/1000/"), "/run/user/1000/com.tarnwick.Launcher.lock");
}

// Each test gets a folder of its own, so a lock held in one cannot disturb another.
class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // `mkdtemp` writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tarnwick-lock-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = instance_lock_path(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string dir_;
  std::string path_;
};

// Both attempts come from one process, yet the second must fail. A classic `fcntl` record lock
// belongs to the process and would let it through.
TEST_F(InstanceLockTest, TheFirstTakesItASecondFindsItHeldUntilTheFirstLetsGo) {
  auto first = take_instance_lock(path_);
  ASSERT_EQ(lock_state_of(first), LockState::kTaken);
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  // The mask strips the file type bits and leaves the permissions: read and write for the owner
  // alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  EXPECT_EQ(lock_state_of(take_instance_lock(path_)), LockState::kHeldElsewhere);
  // Assigning a string switches the variant to its other alternative, which destroys the
  // `InstanceLock` inside it.
  first = std::string("released");  // drops the lock
  EXPECT_EQ(lock_state_of(take_instance_lock(path_)), LockState::kTaken);
}

// The child takes the lock after the fork, so it alone holds it. SIGKILL lets no destructor run,
// which shows that the lock goes with the process and needs no clean-up; waiting for the child
// first makes sure it has ended before the last attempt.
TEST_F(InstanceLockTest, AnotherProcessFindsItHeldAndItIsFreeOnceTheHolderEnds) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    auto taken = take_instance_lock(path_);
    const char state = lock_state_of(taken) == LockState::kTaken ? 'y' : 'n';
    (void)!::write(ready[1], &state, 1);
    ::pause();  // held until killed, as a launcher holds it for its life
    // Should `pause` return, this ends the child without running the exit handlers or the
    // remaining tests it copied from the parent.
    std::_Exit(0);
  }
  char state = 0;
  // Blocks until the child has reported, so the parent's attempt cannot come before the child's.
  ASSERT_EQ(::read(ready[0], &state, 1), 1);
  ASSERT_EQ(state, 'y');
  EXPECT_EQ(lock_state_of(take_instance_lock(path_)), LockState::kHeldElsewhere);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(lock_state_of(take_instance_lock(path_)), LockState::kTaken);
  ::close(ready[0]);
  ::close(ready[1]);
}

// Without the close-on-exec flag, a program started by the launcher would inherit the descriptor
// and could keep the lock held after the launcher had ended.
TEST_F(InstanceLockTest, ChildProcessesStartedLaterDoNotInheritIt) {
  auto taken = take_instance_lock(path_);
  ASSERT_EQ(lock_state_of(taken), LockState::kTaken);
  const int fd = std::get<InstanceLock>(taken).descriptor();
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
}

TEST_F(InstanceLockTest, AMissingFolderOrASymlinkIsReportedNotFollowed) {
  auto missing = take_instance_lock(dir_ + "/no/such/folder.lock");
  ASSERT_TRUE(std::holds_alternative<std::string>(missing));
  // Only the start is compared, since the system's reason follows the path.
  EXPECT_EQ(
      std::get<std::string>(missing).rfind("cannot open " + dir_ + "/no/such/folder.lock: ", 0), 0u)
      << std::get<std::string>(missing);

  // The link dangles on purpose: opening through it with creation would make the target, which the
  // final check would notice.
  const std::string target = dir_ + "/elsewhere";
  ASSERT_EQ(::symlink(target.c_str(), path_.c_str()), 0);
  EXPECT_EQ(lock_state_of(take_instance_lock(path_)), LockState::kUnavailable);
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace tarnwick
