// The real tarnwick-devservice executable as a child process: it starts on a free port,
// stops with exit status 0 after POST /api/runtime/shutdown, and refuses bad options or an
// unreadable seed with a message and a non-zero status.
#include <gtest/gtest.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Child {
  pid_t pid = -1;
  int stderr_fd = -1;
};

// Starts the service with `args`, its standard error on a pipe.
Child spawn_service(const std::vector<std::string>& args) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<std::string> all = {TARNWICK_DEVSERVICE_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  Child child;
  if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  child.stderr_fd = pipe_fds[0];
  return child;
}

// Reads standard error until `pattern` matches a line (its first group returned) or EOF.
std::optional<std::string> read_until(int fd, const std::regex& pattern, std::string& seen) {
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1) {
    seen += c;
    if (c != '\n') {
      line += c;
      continue;
    }
    std::smatch match;
    if (std::regex_search(line, match, pattern)) return match[1].str();
    line.clear();
  }
  return std::nullopt;
}

std::string read_all(int fd) {
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

int wait_exit_status(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::filesystem::path fresh_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "devservice-XXXXXX").string();
  return mkdtemp(pattern.data());
}

TEST(DevServiceProcess, ShutdownAnswersThenEndsWithStatusZero) {
  const std::filesystem::path state = fresh_dir();
  Child child = spawn_service({"--port", "0", "--state-dir", state.string(), "--time-scale", "50"});
  ASSERT_GT(child.pid, 0);
  std::string seen;
  const auto port = read_until(child.stderr_fd,
                               std::regex("listening on http://127\\.0\\.0\\.1:(\\d+)/api"), seen);
  ASSERT_TRUE(port) << seen;

  httplib::Client client("127.0.0.1", std::stoi(*port));
  const auto methods = client.Get("/api/auth/methods");
  ASSERT_TRUE(methods);
  EXPECT_EQ(methods->status, 200);
  const auto res = client.Post("/api/runtime/shutdown");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);

  const std::string rest = read_all(child.stderr_fd);
  close(child.stderr_fd);
  EXPECT_EQ(wait_exit_status(child.pid), 0);
  // One line per request: method, path, status, duration.
  EXPECT_TRUE(std::regex_search(rest, std::regex("GET /api/auth/methods 200 [0-9.]+ ms")) ||
              std::regex_search(seen, std::regex("GET /api/auth/methods 200 [0-9.]+ ms")))
      << seen << rest;
  EXPECT_NE(rest.find("POST /api/runtime/shutdown 200"), std::string::npos) << rest;
  std::filesystem::remove_all(state);
}

TEST(DevServiceProcess, RefusesBadOptionsAndUnreadableSeeds) {
  const std::filesystem::path state = fresh_dir();
  const std::filesystem::path bad_json = state / "broken.json";
  {
    std::FILE* f = std::fopen(bad_json.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("{\"users\": [", f);
    std::fclose(f);
  }
  struct Row {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Row rows[] = {
      {{"--port", "eighty"}, 2, "--port needs a number"},
      {{"--listen", "x"}, 2, "unknown option '--listen'"},
      {{"--time-scale", "-3"}, 2, "--time-scale"},
      {{"--world", (state / "missing.json").string()}, 1, "cannot read world file"},
      {{"--world", bad_json.string()}, 1, "is not valid JSON"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0] + " " + row.args[1]);
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"--state-dir", state.string(), "--port", "0"});
    Child child = spawn_service(args);
    ASSERT_GT(child.pid, 0);
    const std::string err = read_all(child.stderr_fd);
    close(child.stderr_fd);
    EXPECT_EQ(wait_exit_status(child.pid), row.status) << err;
    EXPECT_NE(err.find(row.message), std::string::npos) << err;
  }
  std::filesystem::remove_all(state);
}

}  // namespace
