// Private folders: the mode table, the warning line, and the folders made and set to 0700
// on a real file system, with links, files and other accounts' folders in their place.
#include "host_logic/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick {
namespace {

TEST(PrivateFolderPlan, AFolderOfOursBecomes0700AndAnythingElseIsLeftAlone) {
  constexpr EntryKind kFolder = EntryKind::kFolder;
  const struct {
    std::optional<FoundEntry> found;
    FolderStep step;
    unsigned mode;
  } cases[] = {
      {std::nullopt, FolderStep::kCreate, 0700},
      {FoundEntry{kFolder, 0700}, FolderStep::kKeep, 0},
      {FoundEntry{kFolder, 0755}, FolderStep::kSetMode, 0700},  // what the folder was made with
      {FoundEntry{kFolder, 0777}, FolderStep::kSetMode, 0700},
      {FoundEntry{kFolder, 0750}, FolderStep::kSetMode, 0700},
      {FoundEntry{kFolder, 0701}, FolderStep::kSetMode, 0700},  // entering alone is enough to read
      // Closed to its owner too: the page could keep nothing there.
      {FoundEntry{kFolder, 0555}, FolderStep::kSetMode, 0700},
      {FoundEntry{kFolder, 0500}, FolderStep::kSetMode, 0700},
      {FoundEntry{kFolder, 0300}, FolderStep::kSetMode, 0700},
      {FoundEntry{kFolder, 02775}, FolderStep::kSetMode, 02700},  // special bits stay
      {FoundEntry{kFolder, 02700}, FolderStep::kKeep, 0},
      {FoundEntry{kFolder, 0700, false}, FolderStep::kOtherAccount, 0},
      {FoundEntry{kFolder, 0755, false}, FolderStep::kOtherAccount, 0},
      {FoundEntry{EntryKind::kLink, 0777}, FolderStep::kLink, 0},
      {FoundEntry{EntryKind::kLink, 0777, false}, FolderStep::kLink, 0},
      {FoundEntry{EntryKind::kOther, 0644}, FolderStep::kNotAFolder, 0},
      {FoundEntry{EntryKind::kOther, 0600}, FolderStep::kNotAFolder, 0},
  };
  for (const auto& c : cases) {
    const FolderPlan plan = plan_private_folder(c.found);
    SCOPED_TRACE(c.found ? std::to_string(static_cast<int>(c.found->kind)) + " " +
                               std::to_string(c.found->mode) + (c.found->ours ? "" : " theirs")
                         : "none");
    EXPECT_EQ(plan.step, c.step);
    if (c.step == FolderStep::kCreate || c.step == FolderStep::kSetMode) {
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
  const std::vector<std::string> paths{data, data + "/cache"};
  const std::optional<std::string> warning = make_private_folders(paths);
  ASSERT_TRUE(warning.has_value());
  EXPECT_EQ(*warning,
            "warning: other accounts on this computer may be able to read the launcher's data: " +
                data + " could not be made private (it is not a folder); " + data +
                "/cache could not be made private (the folder it is in could not be made "
                "private)");
  std::ifstream file(data);
  std::string text;
  std::getline(file, text);
  EXPECT_EQ(text, "a file");
}

// What lstat() finds at `path`, as the table below writes it: "absent", "link", or the kind
// and modes ("folder 0700"), with the owner's id when it is not this process's.
std::string seen_at(const std::string& path) {
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0) return "absent";
  if (S_ISLNK(entry.st_mode)) return "link";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", entry.st_mode & 07777);
  std::string seen = std::string(S_ISDIR(entry.st_mode) ? "folder " : "file ") + mode;
  if (entry.st_uid != ::geteuid()) seen += " of " + std::to_string(entry.st_uid);
  return seen;
}

constexpr uid_t kNobody = 65534;

// The data folder and its cache folder as the launcher makes them, from what a case put in
// the data folder's place; the warning names each folder that stayed open, and nothing
// behind a link or in another account's folder is made or changed.
TEST_F(PrivateFolderTest, WhatIsInTheFoldersPlaceDecidesWhatChanges) {
  const std::string kSymbolicLink = "it is a symbolic link";
  const std::string kOtherAccount = "it belongs to another account";
  const std::string kInsideOpen = "the folder it is in could not be made private";
  const struct {
    const char* name;
    bool needs_root;  // to make a folder of another account
    std::function<void(const std::string& root, const std::string& data)> arrange;
    std::string data_reason;                                // empty: made private
    std::string cache_reason;                               // empty: made private
    std::vector<std::pair<std::string, std::string>> seen;  // path below root, what is there
  } cases[] = {
      {"a link to a 0755 folder",
       false,
       [](const std::string& root, const std::string& data) {
         ::mkdir((root + "/elsewhere").c_str(), 0755);
         ::chmod((root + "/elsewhere").c_str(), 0755);
         ::symlink((root + "/elsewhere").c_str(), data.c_str());
       },
       kSymbolicLink,
       kInsideOpen,
       {{"data", "link"}, {"elsewhere", "folder 0755"}, {"elsewhere/cache", "absent"}}},
      {"a link to nothing",
       false,
       [](const std::string& root, const std::string& data) {
         ::symlink((root + "/nowhere").c_str(), data.c_str());
       },
       kSymbolicLink,
       kInsideOpen,
       {{"data", "link"}, {"nowhere", "absent"}}},
      {"a link in the cache folder's place",
       false,
       [](const std::string& root, const std::string& data) {
         ::mkdir(data.c_str(), 0700);
         ::mkdir((root + "/elsewhere").c_str(), 0755);
         ::chmod((root + "/elsewhere").c_str(), 0755);
         ::symlink((root + "/elsewhere").c_str(), (data + "/cache").c_str());
       },
       "",
       kSymbolicLink,
       {{"data", "folder 0700"}, {"data/cache", "link"}, {"elsewhere", "folder 0755"}}},
      {"another account's 0755 folder",
       true,
       [](const std::string&, const std::string& data) {
         ::mkdir(data.c_str(), 0755);
         ::chmod(data.c_str(), 0755);
         ASSERT_EQ(::chown(data.c_str(), kNobody, kNobody), 0);
       },
       kOtherAccount,
       kInsideOpen,
       {{"data", "folder 0755 of 65534"}, {"data/cache", "absent"}}},
      // Private as it is, but its owner can open it to anyone at any time.
      {"another account's 0700 folder",
       true,
       [](const std::string&, const std::string& data) {
         ::mkdir(data.c_str(), 0700);
         ASSERT_EQ(::chown(data.c_str(), kNobody, kNobody), 0);
       },
       kOtherAccount,
       kInsideOpen,
       {{"data", "folder 0700 of 65534"}, {"data/cache", "absent"}}},
      {"a 0755 folder of ours",
       false,
       [](const std::string&, const std::string& data) {
         ::mkdir(data.c_str(), 0755);
         ::chmod(data.c_str(), 0755);
       },
       "",
       "",
       {{"data", "folder 0700"}, {"data/cache", "folder 0700"}}},
      // Its owner may write again: the cache folder could be made inside.
      {"a 0555 folder of ours",
       false,
       [](const std::string&, const std::string& data) {
         ::mkdir(data.c_str(), 0555);
         ::chmod(data.c_str(), 0555);
       },
       "",
       "",
       {{"data", "folder 0700"}, {"data/cache", "folder 0700"}}},
  };
  std::vector<std::string> skipped;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && ::geteuid() != 0) {
      skipped.emplace_back(c.name);
      continue;
    }
    const std::string root = root_ + "/" + std::to_string(&c - cases);
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    const std::string data = root + "/data";
    c.arrange(root, data);
    const std::vector<std::string> paths{data, data + "/cache"};
    std::vector<FolderFault> faults;
    if (!c.data_reason.empty()) faults.push_back({paths[0], c.data_reason});
    if (!c.cache_reason.empty()) faults.push_back({paths[1], c.cache_reason});
    const std::optional<std::string> expected =
        faults.empty() ? std::nullopt : std::optional(open_folders_warning(faults));
    EXPECT_EQ(make_private_folders(paths), expected);
    for (const auto& [below, seen] : c.seen) EXPECT_EQ(seen_at(root + "/" + below), seen) << below;
  }
  if (!skipped.empty()) GTEST_SKIP() << "needs root to make a folder of another account";
}

// Runs `body` in a child process that has become nobody, and returns what it wrote.
std::string as_nobody(const std::function<std::string()>& body) {
  int answer[2];
  EXPECT_EQ(::pipe(answer), 0);
  const pid_t child = ::fork();
  EXPECT_GE(child, 0);
  if (child == 0) {
    ::close(answer[0]);
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    const std::string line = body();
    const bool written =
        ::write(answer[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::_exit(written ? 0 : 3);
  }
  ::close(answer[1]);
  std::string line;
  char buffer[512];
  for (ssize_t got; (got = ::read(answer[0], buffer, sizeof buffer)) > 0;) line.append(buffer, got);
  ::close(answer[0]);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  return line;
}

// The folder of another account, as an account that cannot change it (as root, a child
// process that has become nobody): chmod would be refused, and the reason says whose it is.
TEST_F(PrivateFolderTest, AFolderOfAnotherAccountStaysAsItIsWithTheReason) {
  const std::string data = root_ + "/data";
  ASSERT_EQ(::mkdir(data.c_str(), 0755), 0);
  ::chmod(data.c_str(), 0755);
  ::chmod(root_.c_str(), 0755);
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another account";

  const std::string line = as_nobody([&] {
    const std::vector<std::string> paths{data};
    return make_private_folders(paths).value_or("");
  });
  EXPECT_EQ(line,
            "warning: other accounts on this computer may be able to read the launcher's data: " +
                data + " could not be made private (it belongs to another account)");
  EXPECT_EQ(mode_of(data), 0755u);
}

// A folder of ours that we may not read opens only as a location; it is made 0700 all
// the same, its cache folder inside too. (Root reads any folder, so the child is nobody.)
TEST_F(PrivateFolderTest, AFolderItsOwnerMayNotReadIsMadePrivateToo) {
  const std::string data = root_ + "/data";
  ASSERT_EQ(::mkdir(data.c_str(), 0355), 0);
  ::chmod(data.c_str(), 0355);
  ::chmod(root_.c_str(), 0755);
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another account";
  ASSERT_EQ(::chown(data.c_str(), kNobody, kNobody), 0);

  const std::string line = as_nobody([&] {
    const std::vector<std::string> paths{data, data + "/cache"};
    return make_private_folders(paths).value_or("");
  });
  EXPECT_EQ(line, "");
  EXPECT_EQ(seen_at(data), "folder 0700 of 65534");
  EXPECT_EQ(seen_at(data + "/cache"), "folder 0700 of 65534");
}

}  // namespace
}  // namespace tarnwick
