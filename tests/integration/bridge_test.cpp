// tarnwick-bridge as a separate process against real peers: answers in completion order,
// error lines for bad input, a clean exit once every answer is out, and the same answer line
// for every outcome as the command gives in this process, against the development service
// and against peers that fail in each of the transport's ways.
//
// The program is this build's tarnwick-bridge unless TARNWICK_BRIDGE_PROGRAM names another,
// started through TARNWICK_BRIDGE_RUNNER when that is set: the Windows build runs these same
// cases against tarnwick-bridge.exe under Wine (tests/windows), the peers staying here.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include "bridge_lines.h"
#include "clock.h"
#include "commands/command_table.h"
#include "core/json_text.h"
#include "dev_service.h"
#include "raw_peer.h"
#include "test_peer.h"
#include "test_support.h"
#include "world.h"

// Starts the bridge program as a child process, feeds it one JSON command per line on its standard
// input and compares the lines it prints. BridgeProcess owns the pipes and the child. A test
// writes lines, may close the input to signal the end, then reads answers and finally collects the
// exit status. A scripted TestPeer in the test process plays the service, so a test can hold an
// answer back and count the requests that arrived. The describe modes are run through a shell
// instead, since they need no input.
extern char** environ;

namespace tarnwick {
namespace {

using testing::PeerScript;
using testing::TestPeer;

// The command line that starts the program under test.
std::vector<std::string> bridge_command() {
  std::vector<std::string> command;
  const char* runner = std::getenv("TARNWICK_BRIDGE_RUNNER");
  if (runner != nullptr && *runner != '\0') command.emplace_back(runner);
  const char* program = std::getenv("TARNWICK_BRIDGE_PROGRAM");
  command.emplace_back(program != nullptr && *program != '\0' ? program : TARNWICK_BRIDGE_PATH);
  return command;
}

// The bridge with piped standard input and output and its own two variables; `options`
// follow the program on its command line.
class BridgeProcess {
 public:
  BridgeProcess(const std::string& base_url, const std::string& timeout_ms,
                const std::vector<std::string>& options = {}) {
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
    std::vector<std::string> argv_text = bridge_command();
    argv_text.insert(argv_text.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& text : argv_text) argv.push_back(text.data());
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      close(in[0]), close(in[1]), close(out[0]), close(out[1]);
      execve(argv[0], argv.data(), env.data());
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
    // A child already collected by exit_status is not signalled, because its process number may
    // belong to another process by then.
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void write_line(const std::string& line) { write_bytes(line + "\n"); }

  void write_bytes(const std::string& text) {
    ASSERT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  void close_input() {
    if (input_ >= 0) close(input_);
    // Resetting to -1 makes a second call harmless, as happens when the destructor runs after a
    // test has closed the input.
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
      if (!read_more(limit)) return std::nullopt;
    }
  }

  // Everything up to the end of the output, or nothing when it does not end within `limit`.
  std::optional<std::string> read_to_end(
      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    for (;;) {
      pollfd watch{output_, POLLIN, 0};
      if (poll(&watch, 1, static_cast<int>(limit.count())) <= 0) return std::nullopt;
      char chunk[4096];
      const ssize_t got = read(output_, chunk, sizeof chunk);
      if (got < 0) return std::nullopt;
      if (got == 0) return std::exchange(buffer_, {});
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // Exit status, or nothing while it still runs.
  std::optional<int> exit_status(bool wait) {
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs, which differs from pid_ and so gives
    // nothing. A child ended by a signal is reported as -1.
    const pid_t done = waitpid(pid_, &status, wait ? 0 : WNOHANG);
    if (done != pid_) return std::nullopt;
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  bool read_more(std::chrono::milliseconds limit) {
    pollfd watch{output_, POLLIN, 0};
    if (poll(&watch, 1, static_cast<int>(limit.count())) <= 0) return false;
    char chunk[4096];
    const ssize_t got = read(output_, chunk, sizeof chunk);
    if (got <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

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
  // Waiting until the peer holds this request proves it is outstanding before the later lines are
  // written.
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
  // The silence above would also fit a bridge that had quit, so this checks that it is still
  // running with its input closed.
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
    std::vector<std::string> options;
    std::string output;
    int status;
  } const cases[] = {
      {{"--describe"}, describe_command_table_json(), 0},
      {{"--describe=markdown"}, describe_command_table_markdown(), 0},
      {{"--describe=html"}, "", 2},
      {{"--describe", "--describe=markdown"}, "", 2},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.options.front());
    BridgeProcess bridge("", "10000", row.options);
    EXPECT_EQ(bridge.read_to_end(), row.output);
    EXPECT_EQ(bridge.exit_status(/*wait=*/true), std::optional<int>(row.status));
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

// The input is taken as bytes and the answers given as bytes: a line ending in "\r\n" is the
// line with its "\r" (blank to the JSON reader), UTF-8 comes back as it went in, a Ctrl+Z
// byte is only a byte that no JSON allows (a Windows console stream would end there), and
// no answer line gains a "\r". The environment's UTF-8 arrives as it is too.
TEST(Bridge, TakesAndGivesBytesAsTheyAre) {
  TestPeer peer;
  BridgeProcess bridge(peer.base_url(), "10000");
  const std::string with_ctrl_z = "{\"id\":2,\"cmd\":\"login_init\",\"args\":{\"note\":\"\x1a\"}}";
  bridge.write_bytes("{\"id\":\"Тарнвик\",\"cmd\":\"login_init\"}\r\n");
  bridge.write_line(with_ctrl_z);
  bridge.write_line(R"({"id":3,"cmd":"login_init"})");
  bridge.close_input();

  const std::string init_answer = "\"ok\":{\"apiBaseUrl\":" + quote_json(peer.base_url()) + "}}";
  EXPECT_EQ(bridge.read_line(), "{\"id\":\"Тарнвик\"," + init_answer);
  EXPECT_EQ(bridge.read_line(), std::get<std::string>(bridge::read_request_line(with_ctrl_z, 2)));
  EXPECT_EQ(bridge.read_line(), "{\"id\":3," + init_answer);
  EXPECT_EQ(bridge.read_to_end(), "");
  EXPECT_EQ(bridge.exit_status(/*wait=*/true), std::optional<int>(0));

  const std::string cyrillic_base = peer.base_url() + "/сектор-№7";
  BridgeProcess cyrillic(cyrillic_base, "10000");
  cyrillic.write_line(R"({"id":1,"cmd":"login_init"})");
  cyrillic.close_input();
  EXPECT_EQ(cyrillic.read_line(),
            "{\"id\":1,\"ok\":{\"apiBaseUrl\":" + quote_json(cyrillic_base) + "}}");
  EXPECT_EQ(cyrillic.exit_status(/*wait=*/true), std::optional<int>(0));
}

// Runs of digits stand for the times and ports in a text where those vary between runs.
std::string without_figures(const std::string& text) {
  static const std::regex figures("[0-9]+");
  return std::regex_replace(text, figures, "#");
}

// The answer line this process gives for `command` through the same table, from a state of
// its own against the same peer: what the bridge must print, byte for byte.
std::string answer_here(LoginApiState& state, const std::string& id_json,
                        const std::string& command, const std::string& args) {
  return bridge::answer_line(id_json, testing::run_command(state, command, args));
}

std::string request_line(const std::string& id_json, const std::string& command,
                         const std::string& args) {
  return "{\"id\":" + id_json + ",\"cmd\":" + quote_json(command) + ",\"args\":" + args + "}";
}

// One way the transport fails, against a loopback peer that fails so; the answer must
// begin with the transport's fixed text and equal this process's answer line.
struct TransportFault {
  std::string name;
  std::string command;
  // Who answers the request: an HTTP peer playing `http` for `path`, a raw TCP peer
  // playing `raw`, or, with neither, nobody (the port is closed).
  std::string path;
  std::optional<PeerScript> http;
  std::optional<testing::PeerSteps> raw;
  std::uint64_t timeout_ms;
  std::string text;     // the fixed beginning of the error text
  std::string mention;  // a word of the client's description
  bool figures_vary;    // the description holds a time or a port
};

std::vector<TransportFault> transport_faults() {
  using testing::hold_open;
  using testing::reset_connection;
  using testing::send_bytes;
  const std::string half_body = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n[\"abc";
  return {
      {"time-out before the head", "login_fetch_servers", "/servers",
       PeerScript::with_mode(PeerScript::Mode::kHang), std::nullopt, 700,
       "rest request failed: ", "timed out", true},
      {"refused connection", "login_fetch_servers", "", std::nullopt, std::nullopt, 10000,
       "rest request failed: ", "connect", true},
      {"body that is not JSON", "login_get_runtime_settings", "/runtime/settings",
       PeerScript::json("<html>"), std::nullopt, 10000, "invalid runtimeSettings payload: ", "",
       false},
      {"status error", "login_fetch_servers", "/servers",
       PeerScript::json(R"({"error":"secret service detail"})", 503), std::nullopt, 10000,
       "rest response failed: ", "503", false},
      {"empty answer", "login_get_launch_state", "/runtime/launch/state", PeerScript::json(""),
       std::nullopt, 10000, "invalid launchState payload: ", "", false},
      {"connection closed without an answer", "login_fetch_servers", "", std::nullopt,
       testing::PeerSteps{}, 10000, "rest request failed: ", "Empty reply", false},
      {"body cut short", "login_fetch_servers", "", std::nullopt,
       testing::PeerSteps{send_bytes(half_body)}, 10000, "invalid servers payload: ", "95", false},
      {"time-out inside the body", "login_fetch_servers", "", std::nullopt,
       testing::PeerSteps{send_bytes(half_body), hold_open()}, 700,
       "invalid servers payload: ", "timed out", true},
      {"not HTTP", "login_fetch_servers", "", std::nullopt,
       testing::PeerSteps{send_bytes("SSH-2.0-peer\r\n\r\n")}, 10000, "rest request failed: ", "",
       false},
  };
}

TEST(BridgeTransport, EachFailureGivesTheTransportsTextAsThisProcessDoes) {
  for (const TransportFault& fault : transport_faults()) {
    SCOPED_TRACE(fault.name);
    std::optional<TestPeer> http_peer;
    std::optional<testing::RawPeer> raw_peer;
    std::string base_url;
    if (fault.http) {
      http_peer.emplace();
      http_peer->on("GET", fault.path, *fault.http);
      base_url = http_peer->base_url();
    } else if (fault.raw) {
      raw_peer.emplace(*fault.raw);
      base_url = raw_peer->base_url();
    } else {
      base_url = TestPeer().base_url();  // its port is closed again once it is gone
    }

    auto state = testing::make_state(base_url, fault.timeout_ms);
    const std::string here = answer_here(*state, "1", fault.command, "{}");
    BridgeProcess bridge(base_url, std::to_string(fault.timeout_ms));
    bridge.write_line(request_line("1", fault.command, "{}"));
    bridge.close_input();
    const std::optional<std::string> answer = bridge.read_line();
    if (http_peer) http_peer->release_held();
    ASSERT_TRUE(answer.has_value());

    EXPECT_EQ(answer->rfind("{\"id\":1,\"err\":\"" + fault.text, 0), 0u) << *answer;
    EXPECT_NE(answer->find(fault.mention), std::string::npos) << *answer;
    EXPECT_EQ(answer->find("secret service detail"), std::string::npos) << *answer;
    if (fault.figures_vary) {
      EXPECT_EQ(without_figures(*answer), without_figures(here));
    } else {
      EXPECT_EQ(*answer, here);
    }
    EXPECT_EQ(bridge.exit_status(/*wait=*/true), std::optional<int>(0));
  }
}

// The development service in this process on a free loopback port: the seed world, its
// state in a fresh folder, its clock standing still.
class DevServiceOnLoopback {
 public:
  DevServiceOnLoopback() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "bridge-devservice-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    state_dir_ = pattern;
    auto world =
        devservice::load_world(std::filesystem::path(TARNWICK_DEVSERVICE_DATA_DIR) / "world.json");
    if (!world.has_value()) {
      ADD_FAILURE() << world.error();
      std::abort();
    }
    service_ = std::make_unique<devservice::DevService>(
        std::move(world.value()), devservice::StateFiles(state_dir_), clock_, nullptr);
    const auto port = service_->bind("127.0.0.1", 0);
    if (!port.has_value()) std::abort();
    port_ = port.value();
    runner_ = std::thread([this] { service_->run(); });
    service_->wait_until_running();
  }
  ~DevServiceOnLoopback() {
    service_->stop();
    runner_.join();
    std::filesystem::remove_all(state_dir_);
  }

  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api"; }

 private:
  devservice::ManualClock clock_;
  std::filesystem::path state_dir_;
  std::unique_ptr<devservice::DevService> service_;
  std::thread runner_;
  int port_ = 0;
};

// A player's session through the bridge against the development service: after signing in,
// every answer is the line this process gives for the same request at the same moment.
TEST(BridgeWithDevService, AnswersASessionAsThisProcessDoes) {
  DevServiceOnLoopback service;
  auto here = testing::make_state(service.base_url());
  BridgeProcess bridge(service.base_url(), "10000");
  auto ask = [&bridge](const std::string& id, const std::string& command, const std::string& args) {
    bridge.write_line(request_line(quote_json(id), command, args));
    return bridge.read_line().value_or("(no answer)");
  };

  const std::string sign_in =
      ask("sign-in", "login_authorize",
          R"({"payload":{"login":"demo","password":"north-star","methodName":"tarnwick"}})");
  EXPECT_EQ(sign_in.rfind(R"({"id":"sign-in","ok":{)", 0), 0u) << sign_in;

  const std::string servers = ask("servers", "login_fetch_servers", "{}");
  EXPECT_EQ(servers, answer_here(*here, "\"servers\"", "login_fetch_servers", "{}"));
  EXPECT_NE(servers.find("Бореалис"), std::string::npos) << servers;
  const Json list = Json::parse(servers).at("ok");
  ASSERT_TRUE(list.is_array() && !list.empty()) << servers;
  const std::string sector_args = Json{{"payload", {{"serverUuid", list.at(0).at("uuid")}}}}.dump();

  const struct {
    std::string command, args;
  } requests[] = {
      {"login_init", "{}"},
      {"login_get_methods", "{}"},
      {"login_get_current_user_profiles", "{}"},
      {"login_get_server_by_uuid", sector_args},
      {"login_get_server_settings", sector_args},
      {"login_get_server_by_uuid", R"({"payload":{"serverUuid":"no-such-sector"}})"},
      {"login_get_runtime_settings", "{}"},
      {"login_get_launch_state", "{}"},
  };
  for (const auto& request : requests) {
    SCOPED_TRACE(request.command + " " + request.args);
    EXPECT_EQ(ask(request.command, request.command, request.args),
              answer_here(*here, quote_json(request.command), request.command, request.args));
  }
  const std::string unknown_sector =
      ask("unknown", "login_get_server_by_uuid", R"({"payload":{"serverUuid":"no-such-sector"}})");
  EXPECT_EQ(unknown_sector.rfind(R"({"id":"unknown","err":"rest response failed: )", 0), 0u)
      << unknown_sector;

  EXPECT_EQ(ask("exit", "login_user_exit", "{}").rfind(R"({"id":"exit","ok":)", 0), 0u);
  bridge.close_input();
  EXPECT_EQ(bridge.exit_status(/*wait=*/true), std::optional<int>(0));
}

}  // namespace
}  // namespace tarnwick
