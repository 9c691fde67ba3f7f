// tarnwick-bridge as a separate process against a real peer: answers in completion order,
// error lines for bad input, and a clean exit once every answer is out.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include "commands/command_table.h"
#include "core/json_text.h"
#include "test_peer.h"

extern char** environ;

namespace tarnwick {
namespace {

using testing::PeerScript;
using testing::TestPeer;

// The bridge with piped standard input and output and its own two variables.
class BridgeProcess {
 public:
  BridgeProcess(const std::string& base_url, const std::string& timeout_ms) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::abort();
    std::vector<std::string> env_text;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::strncmp(*entry, "LAUNCHER_REST_API_", 18) != 0) env_text.emplace_back(*entry);
    }
    env_text.push_back("LAUNCHER_REST_API_BASE_URL=" + base_url);
    env_text.push_back("LAUNCHER_REST_API_TIMEOUT_MS=" + timeout_ms);
    std::vector<char*> env;
    for (auto& text : env_text) env.push_back(text.data());
    env.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      close(in[0]), close(in[1]), close(out[0]), close(out[1]);
      char* argv[] = {const_cast<char*>(TARNWICK_BRIDGE_PATH), nullptr};
      execve(TARNWICK_BRIDGE_PATH, argv, env.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }

  ~BridgeProcess() {
    close_input();
    if (output_ >= 0) close(output_);
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void write_line(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  void close_input() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }

  // The next output line, or nothing when none arrives within `limit`.
  std::optional<std::string> read_line(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    for (;;) {
      const auto end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      pollfd watch{output_, POLLIN, 0};
      if (poll(&watch, 1, static_cast<int>(limit.count())) <= 0) return std::nullopt;
      char chunk[4096];
      const ssize_t got = read(output_, chunk, sizeof chunk);
      if (got <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // Exit status, or nothing while it still runs.
  std::optional<int> exit_status(bool wait) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, wait ? 0 : WNOHANG);
    if (done != pid_) return std::nullopt;
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  bool exited_ = false;
  std::string buffer_;
};

TEST(Bridge, AnswersInCompletionOrderAndWaitsForOutstandingAtEndOfInput) {
  TestPeer peer;
  peer.on("GET", "/servers", PeerScript::with_mode(PeerScript::Mode::kHang, "\"slow\""));
  BridgeProcess bridge(peer.base_url() + "/", "10000");
  bridge.write_line(R"({"cmd":"login_fetch_servers"})");
  ASSERT_TRUE(peer.wait_for_requests(1));
  bridge.write_line(R"({"id":7,"cmd":"login_init","args":{}})");
  bridge.write_line("[1]");
  bridge.write_line(R"({"id":"u","cmd":"login_unknown"})");
  bridge.write_line("");
  bridge.write_line(R"({"cmd":"login_set_remember","args":{"payload":{"remember":"no"}}})");
  bridge.write_line(
      R"({"id":"twice","cmd":"login_set_remember","args":{"payload":{"remember":true,"remember":false}}})");

  EXPECT_EQ(bridge.read_line(),
            "{\"id\":7,\"ok\":{\"apiBaseUrl\":" + quote_json(peer.base_url()) + "}}");
  EXPECT_EQ(bridge.read_line(),
            R"({"id":3,"err":"the line is not a JSON object: found sequence"})");
  EXPECT_EQ(bridge.read_line(), R"({"id":"u","err":"Command login_unknown not found"})");
  const auto blank = bridge.read_line();
  ASSERT_TRUE(blank.has_value());
  EXPECT_EQ(blank->rfind(R"({"id":5,"err":"the line is not a JSON object: )", 0), 0u) << *blank;
  const auto remember = bridge.read_line();
  ASSERT_TRUE(remember.has_value());
  EXPECT_EQ(remember->rfind(R"({"id":6,"err":"invalid args `payload` for command )", 0), 0u)
      << *remember;
  EXPECT_EQ(bridge.read_line(),
            R"({"id":"twice","err":"invalid args `payload` for command `login_set_remember`: )"
            R"(duplicate field `remember`"})");

  bridge.close_input();
  EXPECT_EQ(bridge.read_line(std::chrono::milliseconds(300)), std::nullopt);
  EXPECT_EQ(bridge.exit_status(/*wait=*/false), std::nullopt);
  peer.release_held();
  EXPECT_EQ(bridge.read_line(), R"({"id":1,"ok":"slow"})");
  EXPECT_EQ(bridge.exit_status(/*wait=*/true), std::optional<int>(0));
}

// A payload that fits `command`'s record: each member with a value of its type.
std::string payload_for(const CommandRow& command) {
  if (!command.payload) return "{}";
  Json payload = Json::object();
  for (const PayloadMember& member : *command.payload) {
    payload[std::string(member.name)] = member.type == MemberType::kBoolean ? Json(true)
                                        : member.type == MemberType::kText
                                            ? Json(std::string(member.name) + "-1")
                                            : Json::object();
  }
  return Json{{"payload", payload}}.dump();
}

TEST(Bridge, DrivesEveryCommand) {
  TestPeer peer;
  peer.on("GET", "/auth/methods", PeerScript::json("[]"));
  BridgeProcess bridge(peer.base_url(), "10000");
  std::vector<std::string> names;
  std::size_t requests = 0;
  for (const CommandRow& command : command_table()) {
    if (command.target != CommandTarget::kService) continue;
    names.emplace_back(command.name);
    if (command.endpoint != nullptr) ++requests;
    bridge.write_line("{\"id\":" + quote_json(command.name) + ",\"cmd\":" +
                      quote_json(command.name) + ",\"args\":" + payload_for(command) + "}");
  }
  bridge.close_input();
  std::set<std::string> answered;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto line = bridge.read_line();
    ASSERT_TRUE(line.has_value());
    const Json answer = Json::parse(*line);
    EXPECT_TRUE(answer.contains("ok")) << *line;
    answered.insert(answer.at("id").get<std::string>());
  }
  EXPECT_EQ(answered, std::set<std::string>(names.begin(), names.end()));
  EXPECT_EQ(bridge.exit_status(/*wait=*/true), std::optional<int>(0));
  // One request for each row that names one; the others answer without.
  EXPECT_EQ(peer.requests().size(), requests);
}

// What the tools and the docs read: the whole table, as JSON or as the Markdown list, and
// the usage text for anything else. Only the window host carries out the host rows, so
// tarnwick-bridge answers those as unknown.
TEST(Bridge, DescribesTheWholeTableAndRunsOnlyItsServiceRows) {
  struct {
    const char* options;
    std::string output;
    int status;
  } const cases[] = {
      {" --describe", describe_command_table_json(), 0},
      {" --describe=markdown", describe_command_table_markdown(), 0},
      {" --describe=html", "", 2},
      {" --describe --describe=markdown", "", 2},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.options);
    const std::string command = std::string(TARNWICK_BRIDGE_PATH) + row.options + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_EQ(output, row.output);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), row.status);
  }
  const Json described = Json::parse(describe_command_table_json());
  std::set<std::string> targets;
  for (const Json& row : described) targets.insert(row.at("target").get<std::string>());
  EXPECT_EQ(targets, (std::set<std::string>{"keyring", "opener", "service", "window"}));

  TestPeer peer;
  BridgeProcess bridge(peer.base_url(), "10000");
  for (const CommandRow& command : command_table()) {
    if (command.target == CommandTarget::kService) continue;
    bridge.write_line("{\"id\":1,\"cmd\":" + quote_json(command.name) + ",\"args\":{}}");
    EXPECT_EQ(bridge.read_line(),
              "{\"id\":1,\"err\":" +
                  quote_json("Command " + std::string(command.name) + " not found") + "}");
  }
  bridge.close_input();
  EXPECT_EQ(bridge.exit_status(/*wait=*/true), std::optional<int>(0));
  EXPECT_TRUE(peer.requests().empty());
}

}  // namespace
}  // namespace tarnwick
