// The benchmarks' loopback peer; see bench_peer.h.
#include "bench_peer.h"

#include <sys/socket.h>

#include <stdexcept>

namespace tarnwick::bench {

BenchPeer::BenchPeer(std::size_t handler_threads) {
  server_.new_task_queue = [handler_threads] { return new httplib::ThreadPool(handler_threads); };
  // Connections stay open between requests, as the client pools them.
  server_.set_keep_alive_max_count(1000000);
  // Idle connections stay open between benchmarks; the client closes them before the peer
  // stops (a stopping peer would wait this long for one the client left open).
  server_.set_keep_alive_timeout(30);
  // Head and body leave in separate writes; with Nagle's algorithm the body would wait for
  // the client's delayed acknowledgement (about 40 ms) on every request.
  server_.set_tcp_nodelay(true);
  server_.Get(R"(/api/.*)", [this](const httplib::Request& request, httplib::Response& response) {
    const std::string path = request.path.substr(4);
    if (path == kHoldPath) hold();
    auto found = answers_.find(path);
    response.set_content(found == answers_.end() ? std::string("{}") : found->second,
                         "application/json");
  });
  // The packaged cpp-httplib listens with a backlog of 5: a burst of new connections would
  // lose SYNs and wait a second or more for their retransmission. Listening again on the
  // same socket raises the backlog.
  int listening = -1;
  server_.set_socket_options([&listening](int socket) {
    const int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    listening = socket;
  });
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0 || listening < 0 || ::listen(listening, 1024) != 0) {
    throw std::runtime_error("the bench peer cannot listen on 127.0.0.1");
  }
  // The socket listens from bind on; connections wait in its backlog until accepted.
  listener_ = std::thread([this] { server_.listen_after_bind(); });
}

BenchPeer::~BenchPeer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  server_.stop();
  listener_.join();
}

std::string BenchPeer::base_url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/api";
}

void BenchPeer::answer(const std::string& path, std::string body) {
  answers_[path] = std::move(body);
}

std::size_t BenchPeer::held_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

void BenchPeer::wait_until_held(std::size_t count) const {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return held_ >= count || stopping_; });
}

void BenchPeer::release_held() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++generation_;
  }
  changed_.notify_all();
}

void BenchPeer::hold() {
  std::unique_lock<std::mutex> lock(mutex_);
  const std::size_t generation = generation_;
  ++held_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return generation_ != generation || stopping_; });
  --held_;
  changed_.notify_all();
}

}  // namespace tarnwick::bench
