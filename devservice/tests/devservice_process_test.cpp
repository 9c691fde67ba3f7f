// The real tarnwick-devservice executable as a child process: it starts on a free port,
// stops with exit status 0 after POST /api/runtime/shutdown, and refuses bad options or an
// unreadable seed with a message and a non-zero status.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Waits for the service's output (or its end) at most this long: far more than it needs.
constexpr std::chrono::seconds kOutputLimit{30};

// The service as a child process with its standard error on a pipe. Unless the test has
// reaped it, the destructor ends it (SIGTERM) and reaps it, so a failed assertion leaves no
// service running.
class Child {
 public:
  Child(pid_t pid, int stderr_fd) : pid_(pid), stderr_fd_(stderr_fd) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (stderr_fd_ >= 0) close(stderr_fd_);
  }

  bool started() const { return pid_ > 0 && stderr_fd_ >= 0; }

  // Reads standard error until `pattern` matches a line (its first group returned), the
  // stream ends or the output limit passes. Everything read is appended to `seen`.
  std::optional<std::string> read_until(const std::regex& pattern, std::string& seen) {
    const auto deadline = std::chrono::steady_clock::now() + kOutputLimit;
    std::string line;
    char c;
    while (wait_readable(deadline) && read(stderr_fd_, &c, 1) == 1) {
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

  // Appends standard error up to its end to `text`; false when the output limit passed
  // first (the service is still running).
  bool read_to_end(std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + kOutputLimit;
    char buffer[512];
    while (wait_readable(deadline)) {
      const ssize_t n = read(stderr_fd_, buffer, sizeof buffer);
      if (n <= 0) return true;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return false;
  }

  // Reaps the child: its exit status, or 128 + the signal that ended it.
  int wait_exit_status() {
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  bool wait_readable(std::chrono::steady_clock::time_point deadline) const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd watch{stderr_fd_, POLLIN, 0};
    return poll(&watch, 1, static_cast<int>(left.count())) > 0;
  }

  pid_t pid_;
  int stderr_fd_;
  bool reaped_ = false;
};

// Starts the service with `args`, its standard error on a pipe.
Child spawn_service(const std::vector<std::string>& args) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return Child(-1, -1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<std::string> all = {TARNWICK_DEVSERVICE_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  return Child(pid, pipe_fds[0]);
}

std::filesystem::path fresh_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "devservice-XXXXXX").string();
  return mkdtemp(pattern.data());
}

TEST(DevServiceProcess, ShutdownAnswersThenEndsWithStatusZero) {
  const std::filesystem::path state = fresh_dir();
  Child child = spawn_service({"--port", "0", "--state-dir", state.string(), "--time-scale", "50"});
  ASSERT_TRUE(child.started());
  std::string seen;
  const auto port =
      child.read_until(std::regex("listening on http://127\\.0\\.0\\.1:(\\d+)/api"), seen);
  ASSERT_TRUE(port) << seen;

  httplib::Client client("127.0.0.1", std::stoi(*port));
  const auto methods = client.Get("/api/auth/methods");
  ASSERT_TRUE(methods);
  EXPECT_EQ(methods->status, 200);
  const auto res = client.Post("/api/runtime/shutdown");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);

  std::string rest;
  ASSERT_TRUE(child.read_to_end(rest)) << "still running after the shutdown: " << rest;
  EXPECT_EQ(child.wait_exit_status(), 0);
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
    ASSERT_TRUE(child.started());
    std::string err;
    ASSERT_TRUE(child.read_to_end(err)) << "accepted and kept running: " << err;
    EXPECT_EQ(child.wait_exit_status(), row.status) << err;
    EXPECT_NE(err.find(row.message), std::string::npos) << err;
  }
  std::filesystem::remove_all(state);
}

}  // namespace
