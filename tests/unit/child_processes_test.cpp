// The web engine's helper processes: the /proc texts read as a table, and the children of
// a real process found while they run and gone once they have ended.
#include "host_logic/child_processes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick {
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

// A copy of sleep(1) under a helper's name, started as a child: listed while it runs, not
// once it has ended (a zombie not yet waited for included), and no other child is.
TEST(WebEngineChildren, AreTheChildrenThatStillRunAHelperProgram) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tarnwick-children-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path helper = folder / "WebKitNetworkProcess";
  std::filesystem::copy_file("/bin/sleep", helper,
                             std::filesystem::copy_options::overwrite_existing);
  auto start = [](const char* program) {
    const pid_t child = fork();
    if (child == 0) {
      execl(program, program, "30", static_cast<char*>(nullptr));
      _exit(127);
    }
    return child;
  };
  const pid_t other = start("/bin/sleep");
  const pid_t running = start(helper.c_str());
  ASSERT_GT(other, 0);
  ASSERT_GT(running, 0);
  // Listed once exec has replaced the forked copy of this test.
  std::vector<int> found;
  for (int i = 0; i < 500 && found.empty(); ++i) {
    found = running_web_engine_children();
    if (found.empty()) usleep(10000);
  }
  EXPECT_EQ(found, std::vector<int>{running});

  kill(running, SIGKILL);
  siginfo_t info{};
  waitid(P_PID, running, &info, WEXITED | WNOWAIT);  // ended, and still a zombie
  EXPECT_TRUE(running_web_engine_children().empty());

  waitpid(running, nullptr, 0);
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tarnwick
