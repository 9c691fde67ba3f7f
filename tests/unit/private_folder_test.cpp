// Private folders: the mode table, the warning line, and the folders made and tightened
// on a real file system (also one that belongs to another account).
#include "host_logic/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

// The group's and others' bits are cleared and the rest stays: 02775 becomes 02700 and 0555
// becomes 0500. If nothing has to be cleared, the step is kKeep, even for 0500. Something that is
// not a folder is not given a new mode, however private it already is.
TEST(PrivateFolderPlan, OnlyTheOwnersBitsStay) {
  const struct {
    // Empty when nothing is at the path, which is the one case that leads to kCreate.
    std::optional<FoundEntry> found;
    FolderStep step;
    unsigned mode;
  } cases[] = {
      {std::nullopt, FolderStep::kCreate, 0700},
      {FoundEntry{true, 0700}, FolderStep::kKeep, 0},
      {FoundEntry{true, 0755}, FolderStep::kTighten, 0700},  // what the folder was made with
      {FoundEntry{true, 0777}, FolderStep::kTighten, 0700},
      {FoundEntry{true, 0750}, FolderStep::kTighten, 0700},
      {FoundEntry{true, 0701}, FolderStep::kTighten, 0700},  // entering alone is enough to read
      {FoundEntry{true, 0500}, FolderStep::kKeep, 0},        // the owner's own choice stays
      {FoundEntry{true, 0555}, FolderStep::kTighten, 0500},
      {FoundEntry{true, 02775}, FolderStep::kTighten, 02700},  // special bits stay
      {FoundEntry{false, 0644}, FolderStep::kNotAFolder, 0},
      {FoundEntry{false, 0600}, FolderStep::kNotAFolder, 0},
  };
  for (const auto& c : cases) {
    const FolderPlan plan = plan_private_folder(c.found);
    // The mode is printed in decimal, so a failure for 0755 is labelled 493 (7*64 + 5*8 + 5).
    SCOPED_TRACE(c.found ? std::to_string(c.found->is_folder) + " " + std::to_string(c.found->mode)
                         : "none");
    EXPECT_EQ(plan.step, c.step);
    // The other two steps set no mode; the 0 in their rows is a filler and is not compared.
    if (c.step == FolderStep::kCreate || c.step == FolderStep::kTighten) {
      EXPECT_EQ(plan.mode, c.mode);
    }
  }
}

TEST(PrivateFolderWarning, IsOneLineNamingEveryFolderThatStayedOpen) {
  const std::vector<FolderFault> one{{"/home/a/data", "it belongs to another account"}};
  EXPECT_EQ(open_folders_warning(one),
            "warning: other accounts on this computer may be able to read the launcher's data: "
            "/home/a/data could not be made private (it belongs to another account)");
  // Two faults share one line, joined by "; ", and each folder keeps its own reason.
  const std::vector<FolderFault> two{{"/d", "it is not a folder"}, {"/d/cache", "Not a directory"}};
  const std::string line = open_folders_warning(two);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_NE(line.find("/d could not be made private (it is not a folder); /d/cache could not "
                      "be made private (Not a directory)"),
            std::string::npos);
}

// The mask removes the file type that st_mode also carries and keeps the permission and special
// bits. If stat fails, the failure is recorded and the zeroed entry gives mode 0.
unsigned mode_of(const std::string& path) {
  struct stat entry {};
  EXPECT_EQ(::stat(path.c_str(), &entry), 0) << path;
  return entry.st_mode & 07777;
}

class PrivateFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the unique name over the
    // X's.
    char pattern[] = "/tmp/tarnwick-private-XXXXXX";
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test builds its paths on
    // an empty `root_`.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string root_;
};

TEST_F(PrivateFolderTest, MadeWithItsMissingParentsAllForTheOwnerAlone) {
  // Nothing below `root_` exists yet, so `home`, `.local` and `share` have to be made on the way
  // and must come out private too.
  const std::string data = root_ + "/home/.local/share/com.tarnwick.Launcher";
  const std::string cache = data + "/cache";
  const std::vector<std::string> paths{data, cache};
  // The mask belongs to the whole process, so the old one is kept and put back before the test
  // ends. Under 0022, folders made with the usual 0777 would come out as 0755.
  const mode_t mask = ::umask(0022);
  EXPECT_EQ(make_private_folders(paths), std::nullopt);
  ::umask(0277);  // a mask that would take the owner's own bits away
  // With the mask 0277, a mkdir asking for 0700 yields 0500. The 0700 expected below therefore
  // needs the mode to be set again after the folder is made.
  const std::string other = root_ + "/other";
  EXPECT_EQ(make_private_folder(other), std::nullopt);
  ::umask(mask);
  EXPECT_EQ(mode_of(data), 0700u);
  EXPECT_EQ(mode_of(cache), 0700u);
  EXPECT_EQ(mode_of(root_ + "/home"), 0700u);
  EXPECT_EQ(mode_of(root_ + "/home/.local/share"), 0700u);
  EXPECT_EQ(mode_of(other), 0700u);
}

TEST_F(PrivateFolderTest, AnOpenFolderIsTightenedAndKeepsWhatItHolds) {
  const std::string data = root_ + "/data";
  const std::string cache = data + "/cache";
  // The modes are set by chmod afterwards because those given at creation would depend on the mask
  // of whoever runs the test.
  std::filesystem::create_directories(cache);
  ::chmod(data.c_str(), 0755);
  ::chmod(cache.c_str(), 0777);
  // The unnamed stream is destroyed at the end of this statement, which closes the file, so its
  // text is on the file system before the folders are worked on.
  std::ofstream(data + "/localstorage.sqlite3") << "held";
  ::chmod((data + "/localstorage.sqlite3").c_str(), 0644);

  const std::vector<std::string> paths{data, cache};
  EXPECT_EQ(make_private_folders(paths), std::nullopt);
  EXPECT_EQ(mode_of(data), 0700u);
  EXPECT_EQ(mode_of(cache), 0700u);
  // Nothing inside is touched or removed: the folder alone keeps others out.
  EXPECT_EQ(mode_of(data + "/localstorage.sqlite3"), 0644u);
  std::ifstream held(data + "/localstorage.sqlite3");
  std::string text;
  held >> text;
  EXPECT_EQ(text, "held");
  // A second start finds it private and leaves it so.
  EXPECT_EQ(make_private_folders(paths), std::nullopt);
  EXPECT_EQ(mode_of(data), 0700u);
}

TEST_F(PrivateFolderTest, SomethingElseInTheWayIsLeftAloneAndNamed) {
  const std::string data = root_ + "/data";
  std::ofstream(data) << "a file";
  // The second path runs through the file, so the system's own "Not a directory" is its reason.
  // Both appear in the warning: the first fault does not end the run over the paths.
  const std::vector<std::string> paths{data, data + "/cache"};
  const std::optional<std::string> warning = make_private_folders(paths);
  ASSERT_TRUE(warning.has_value());
  EXPECT_EQ(*warning,
            "warning: other accounts on this computer may be able to read the launcher's data: " +
                data + " could not be made private (it is not a folder); " + data +
                "/cache could not be made private (Not a directory)");
  std::ifstream file(data);
  std::string text;
  // Read as a line because the text has a blank in it; `>>` would stop after "a".
  std::getline(file, text);
  EXPECT_EQ(text, "a file");
}

// The folder of another account: chmod is refused, and the reason says whose it is. Run
// from an account that cannot change other accounts' folders (as root, a child process
// that has become nobody).
TEST_F(PrivateFolderTest, AFolderOfAnotherAccountStaysAsItIsWithTheReason) {
  const std::string data = root_ + "/data";
  // The chmod calls make both modes independent of the mask. `root_` needs opening as well:
  // mkdtemp makes it 0700, and the child could not reach `data` through it once it has become
  // nobody.
  ASSERT_EQ(::mkdir(data.c_str(), 0755), 0);
  ::chmod(data.c_str(), 0755);
  ::chmod(root_.c_str(), 0755);
  // Without root the folder would belong to the account running the test, which may simply tighten
  // it.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder of another account";

  // Carries the warning back to the parent, since a failed expectation in the child would not be
  // counted by the parent's test run.
  int answer[2];
  ASSERT_EQ(::pipe(answer), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(answer[0]);
    constexpr uid_t kNobody = 65534;
    // The group goes first: after setuid the process no longer has the right to change it. The
    // exit codes 2 and 3 tell a failed change of account from a failed write, and _exit keeps the
    // child from running the exit handlers and flushing the buffers copied from the parent.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    const std::vector<std::string> paths{data};
    // No warning is sent as an empty text, which then fails the comparison in the parent.
    const std::string line = make_private_folders(paths).value_or("");
    const bool written =
        ::write(answer[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::_exit(written ? 0 : 3);
  }
  ::close(answer[1]);
  std::string line;
  char buffer[512];
  // Reading ends when every write end is closed: the parent has closed its own above and the
  // child's goes with its exit. Reading before waitpid also means the child cannot hang on a full
  // pipe.
  for (ssize_t got; (got = ::read(answer[0], buffer, sizeof buffer)) > 0;) line.append(buffer, got);
  ::close(answer[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Checked before the text, so that a child that failed to change account is not mistaken for a
  // wrong warning.
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(line,
            "warning: other accounts on this computer may be able to read the launcher's data: " +
                data + " could not be made private (it belongs to another account)");
  EXPECT_EQ(mode_of(data), 0755u);
}

}  // namespace
}  // namespace tarnwick
