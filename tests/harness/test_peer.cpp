// The scriptable loopback peer; see test_peer.h.
#include "test_peer.h"

#include <sys/socket.h>

#include <stdexcept>

namespace tarnwick::testing {
namespace {
constexpr const char* kWarmUpTarget = "/test-peer-ready";
}  // namespace

std::string RecordedRequest::header(const std::string& name) const {
  const auto found = headers.find(name);
  return found == headers.end() ? std::string() : found->second;
}

TestPeer::TestPeer() {
  // Hanging handlers each hold a worker; keep plenty so live routes still get one.
  server_.new_task_queue = [] { return new httplib::ThreadPool(64); };
  // Idle keep-alive connections hold a worker until this expires, also at shutdown.
  server_.set_keep_alive_timeout(1);
  // Without it each small answer waits for the peer's delayed acknowledgement.
  server_.set_tcp_nodelay(true);
  server_.set_payload_max_length(std::size_t{256} << 20);
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    handle(request, response);
  };
  server_.Get(".*", handler);
  server_.Post(".*", handler);
  // The packaged cpp-httplib listens with a backlog of 5: a burst of new connections (a
  // hundred commands at once) would lose SYNs and wait seconds for their retransmission,
  // past a test's time-out on a loaded machine. Listening again on the same socket raises
  // the backlog.
  int listening = -1;
  server_.set_socket_options([&listening](int socket) {
    const int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    listening = socket;
  });
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0 || listening < 0 || ::listen(listening, 1024) != 0) {
    throw std::runtime_error("test peer: cannot bind 127.0.0.1");
  }
  listener_ = std::thread([this] { server_.listen_after_bind(); });
  // The socket accepts connections from bind on, but stop() is only heard once the
  // accept loop runs: wait for it so a peer stopped at once really stops.
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // One unrecorded request, so the worker pool exists before the first test request.
  httplib::Client warm_up("127.0.0.1", port_);
  warm_up.Get(kWarmUpTarget);
}

TestPeer::~TestPeer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  server_.stop();
  listener_.join();
}

std::string TestPeer::base_url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/api";
}

void TestPeer::on(const std::string& method, const std::string& path, PeerScript script) {
  std::lock_guard<std::mutex> lock(mutex_);
  scripts_[{method, "/api" + path}] = std::move(script);
}

std::vector<RecordedRequest> TestPeer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

bool TestPeer::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

std::size_t TestPeer::held_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

bool TestPeer::wait_for_held(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return held_ >= count; });
}

void TestPeer::release_held() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++release_generation_;
  }
  changed_.notify_all();
}

PeerScript TestPeer::script_for(const std::string& method, const std::string& target) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = scripts_.find({method, target});
  return found == scripts_.end() ? PeerScript{} : found->second;
}

void TestPeer::hold() {
  std::unique_lock<std::mutex> lock(mutex_);
  const std::size_t generation = release_generation_;
  ++held_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return stopping_ || release_generation_ != generation; });
  --held_;
}

void TestPeer::handle(const httplib::Request& request, httplib::Response& response) {
  if (request.target == kWarmUpTarget) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(
        {request.method, request.target, request.headers, request.body, request.remote_port});
  }
  changed_.notify_all();

  const PeerScript script = script_for(request.method, request.target);
  if (script.head_delay.count() > 0) std::this_thread::sleep_for(script.head_delay);
  if (script.mode == PeerScript::Mode::kHang) hold();
  response.status = script.status;
  for (const auto& [name, value] : script.headers) response.set_header(name.c_str(), value);

  if (script.mode == PeerScript::Mode::kStallBody || script.mode == PeerScript::Mode::kDropBody) {
    const std::string body = script.body;
    const std::size_t half = body.size() / 2;
    const bool drop = script.mode == PeerScript::Mode::kDropBody;
    response.set_content_provider(
        body.size(), script.content_type,
        [this, body, half, drop](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          if (offset < half) {
            sink.write(body.data(), half);
            return true;
          }
          if (drop) return false;  // closes the connection mid-body
          hold();
          sink.write(body.data() + offset, body.size() - offset);
          return true;
        });
    return;
  }
  if (!script.body.empty()) {
    response.set_content(script.body, script.content_type.c_str());
  }
}

}  // namespace tarnwick::testing
