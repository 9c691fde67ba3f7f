// The web engine's helper processes: the /proc texts read as tables, and the children of
// a real process found while they run and gone once they have ended, from the kernel's
// `children` files and, where a kernel keeps none, by their parent id.
#include "host_logic/child_processes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tarnwick {

void PrintTo(const ProcessStat& stat, std::ostream* out) {
  *out << stat.name << " " << stat.state << " parent " << stat.parent;
}

namespace {

TEST(ChildProcessIds, AreTheNumbersApartBySpaces) {
  const struct {
    std::string text;
    std::vector<int> ids;
  } cases[] = {
      {"", {}},
      {"\n", {}},
      {"4242 ", {4242}},  // the kernel ends each id with a space
      {"12 345 6789 ", {12, 345, 6789}},
      {"  7\t8\n", {7, 8}},
      {"12a 0 -3 99999999999 5 ", {5}},  // not ids, zero, negative, out of range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_process_ids(c.text), c.ids);
  }
}

TEST(WebEngineStat, IsAHelperProgramThatHasNotEnded) {
  const struct {
    const char* stat;
    bool running;
  } cases[] = {
      {"4242 (WebKitNetworkPr) S 4200 4200 1 0 -1", true},
      {"4243 (WebKitWebProces) R 4200 4200 1 0 -1", true},
      {"4244 (WebKitGPUProces) D 4200 4200 1 0 -1", true},   // closing its files as it exits
      {"4243 (WebKitWebProces) Z 4200 4200 1 0 -1", false},  // ended, not yet waited for
      {"4243 (WebKitWebProces) X 4200 4200 1 0 -1", false},
      {"4250 (xdg-open) S 4200 4200 1 0 -1", false},       // the opener's helper: not waited for
      {"4251 (WebKitWebProc) S 4200 4200 1 0 -1", false},  // only the whole name counts
      {"4252 (x) (WebKitWebProces) S 1", false},           // the name ends at the last ')'
      {"4253 (WebKitWebProces)", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stat);
    EXPECT_EQ(is_running_web_engine_stat(c.stat), c.running);
  }
}

// The fields after the name are read after its last ')', whatever the name holds.
TEST(ProcessStatText, GivesTheNameStateAndParent) {
  const struct {
    std::string text;
    std::optional<ProcessStat> stat;
  } cases[] = {
      {"4242 (WebKitNetworkPr) S 4200 4242 1 0 -1", ProcessStat{"WebKitNetworkPr", 'S', 4200}},
      {"1 (init) S 0 1 1 0 -1", ProcessStat{"init", 'S', 0}},  // the first process's parent
      {"17 (a b) R 16 17", ProcessStat{"a b", 'R', 16}},
      // A name that looks like the fields after it: only the last ')' ends it.
      {"17 (x) S 99 (y) Z 16 17", ProcessStat{"x) S 99 (y", 'Z', 16}},
      {"17 (()) D 16 17", ProcessStat{"()", 'D', 16}},
      {"17 ()) S 16", ProcessStat{")", 'S', 16}},
      {"17 (name) S 16\n", ProcessStat{"name", 'S', 16}},
      {"17 (name) S 16x 17", std::nullopt},  // the parent field must be a number
      {"17 (name) S -5 17", std::nullopt},
      {"17 (name) S x 17", std::nullopt},
      {"17 (name) S  16 17", std::nullopt},
      {"17 (name) S", std::nullopt},
      {"17 (name)", std::nullopt},
      {"17 name S 16", std::nullopt},
      {"17 )name( S 16", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_process_stat(c.text), c.stat);
  }
}

// Two real children of this test: a copy of sleep(1) under a helper's name, and sleep(1)
// itself; both end with the test.
class WebEngineChildren : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() / ("tarnwick-children-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    const std::filesystem::path helper = folder_ / "WebKitNetworkProcess";
    std::filesystem::copy_file("/bin/sleep", helper,
                               std::filesystem::copy_options::overwrite_existing);
    other_ = start("/bin/sleep");
    helper_ = start(helper.c_str());
    ASSERT_GT(other_, 0);
    ASSERT_GT(helper_, 0);
    // Listed once exec has replaced the forked copy of this test.
    for (int i = 0; i < 500 && running_web_engine_children().empty(); ++i) usleep(10000);
  }

  void TearDown() override {
    for (const pid_t child : {helper_, other_}) {
      if (child <= 0) continue;
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    std::filesystem::remove_all(folder_);
  }

  static pid_t start(const char* program) {
    const pid_t child = fork();
    if (child == 0) {
      execl(program, program, "30", static_cast<char*>(nullptr));
      _exit(127);
    }
    return child;
  }

  // The helper ends, and stays a zombie until TearDown waits for it.
  void end_helper() const {
    kill(helper_, SIGKILL);
    siginfo_t info{};
    waitid(P_PID, helper_, &info, WEXITED | WNOWAIT);
  }

  std::filesystem::path folder_;
  pid_t other_ = -1;
  pid_t helper_ = -1;
};

// The helper is listed while it runs, not once it has ended (a zombie not yet waited for
// included), and no other child is.
TEST_F(WebEngineChildren, AreTheChildrenThatStillRunAHelperProgram) {
  EXPECT_EQ(running_web_engine_children(), std::vector<int>{helper_});
  end_helper();
  EXPECT_TRUE(running_web_engine_children().empty());
}

// A /proc as a kernel without CONFIG_PROC_CHILDREN shows it: this process's threads keep
// no `children` file, and every process is there under its id (here a link to the real
// one, so what is read is every process's real stat). The helper is found by its parent
// id; a helper of another parent (a child's child here; other launchers' web engine
// processes too) is not.
TEST_F(WebEngineChildren, AreFoundByTheirParentWhereNoThreadListsItsChildren) {
  // A helper of another parent: a child's child, in a process group of its own.
  const std::string helper = (folder_ / "WebKitNetworkProcess").string();
  const pid_t group = fork();
  if (group == 0) {
    setpgid(0, 0);
    const pid_t grandchild = start(helper.c_str());
    waitpid(grandchild, nullptr, 0);
    _exit(0);
  }
  ASSERT_GT(group, 0);
  setpgid(group, group);
  std::optional<int> grandchild;
  for (int i = 0; i < 500 && !grandchild; ++i) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      if (entry.path().filename().string().find_first_not_of("0123456789") != std::string::npos) {
        continue;
      }
      std::ifstream file(entry.path() / "stat");
      const std::string stat{std::istreambuf_iterator<char>(file),
                             std::istreambuf_iterator<char>()};
      const auto process = parse_process_stat(stat);
      if (process && process->parent == group && is_running_web_engine_stat(stat)) {
        grandchild = std::stoi(entry.path().filename().string());
      }
    }
    if (!grandchild) usleep(10000);
  }
  ASSERT_TRUE(grandchild.has_value());

  const std::filesystem::path proc = folder_ / "proc";
  const std::string self = std::to_string(getpid());
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::filesystem::create_directories(proc / self / "task" / task.path().filename());
  }
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name == self || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::filesystem::create_directory_symlink(entry.path(), proc / name);
  }
  std::filesystem::create_symlink("/proc/" + self + "/stat", proc / self / "stat");
  ASSERT_FALSE(std::filesystem::exists(proc / self / "task" / self / "children"));

  EXPECT_EQ(running_web_engine_children(proc), std::vector<int>{helper_});
  end_helper();
  EXPECT_TRUE(running_web_engine_children(proc).empty());

  kill(-group, SIGKILL);
  waitpid(group, nullptr, 0);
}

TEST(WebEngineChildrenOfNoProc, AreNone) {
  EXPECT_TRUE(running_web_engine_children("/nonexistent-proc").empty());
}

}  // namespace
}  // namespace tarnwick
