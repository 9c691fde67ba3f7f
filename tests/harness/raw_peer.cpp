// Raw TCP peer; see raw_peer.h. Every blocking wait is a short poll() in a loop so the
// destructor can stop all threads promptly whatever they are doing.
#include "raw_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace tarnwick::testing {
namespace {

// Upper bound on one poll() wait, so a loop looks at stopping_ again at least about every 20 ms
// while its socket stays idle.
constexpr int kPollSliceMs = 20;
// Checked before each further read, so a head without its blank line can overshoot this by up to
// one chunk before the connection is dropped.
constexpr std::size_t kMaxHeadBytes = 1 << 20;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Searches a lowercased copy because header names ignore case. The leading line break keeps a name
// such as X-Content-Length from matching, and 17 is the length of the searched text, so parsing
// starts right after the colon. A missing or non-numeric value gives 0, meaning no body is waited
// for.
std::size_t content_length_of(const std::string& head) {
  const std::string folded = lower(head);
  const auto at = folded.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return std::strtoull(folded.c_str() + at + 17, nullptr, 10);
}

}  // namespace

PeerStep send_bytes(std::string bytes) {
  return {PeerStep::Kind::kSend, std::move(bytes), 0, {}};
}
PeerStep send_repeated(std::string pattern, std::size_t total) {
  return {PeerStep::Kind::kSendRepeated, std::move(pattern), total, {}};
}
PeerStep drip(std::string bytes, std::chrono::milliseconds interval) {
  return {PeerStep::Kind::kDrip, std::move(bytes), 0, interval};
}
PeerStep pause_for(std::chrono::milliseconds length) {
  return {PeerStep::Kind::kPause, {}, 0, length};
}
PeerStep reset_connection() {
  return {PeerStep::Kind::kReset, {}, 0, {}};
}
PeerStep hold_open() {
  return {PeerStep::Kind::kHoldOpen, {}, 0, {}};
}
PeerStep keep_alive() {
  return {PeerStep::Kind::kKeepAlive, {}, 0, {}};
}

std::string http_answer(const std::string& status_line, const std::string& body,
                        const std::string& extra_headers) {
  // Content-Length follows extra_headers directly, so a non-empty extra_headers must end in its
  // own \r\n.
  return "HTTP/1.1 " + status_line + "\r\n" + extra_headers +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

RawPeer::RawPeer(PeerSteps steps)
    : RawPeer([steps = std::move(steps)](const RawRequest&) { return steps; }) {}

RawPeer::RawPeer(Responder responder, bool read_requests)
    : responder_(std::move(responder)), read_requests_(read_requests) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("raw peer: socket failed");
  const int yes = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname() below reads back which one it chose.
  address.sin_port = 0;
  // The destructor does not run when a constructor throws, so the socket is closed by hand on this
  // path.
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 1024) != 0) {
    ::close(listen_fd_);
    throw std::runtime_error("raw peer: bind/listen failed");
  }
  socklen_t length = sizeof address;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Started last, because the thread uses listen_fd_ and the other members at once.
  acceptor_ = std::thread([this] { accept_loop(); });
}

RawPeer::~RawPeer() {
  {
    // Setting the flag under the mutex keeps a waiter from checking it, missing the notify and
    // then sleeping on.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stop_signal_.notify_all();
  // The acceptor goes first: once it has ended, connections_ can no longer change and is walked
  // without a lock.
  acceptor_.join();
  for (Connection& connection : connections_) connection.thread.join();
  ::close(listen_fd_);
}

std::string RawPeer::base_url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/api";
}

std::vector<RawRequest> RawPeer::requests() const {
  // The copy is made under the lock, so callers can go through it while connection threads keep
  // appending.
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void RawPeer::reap_finished() {
  // Moves running connections to the front. The rest have set done as their last act, so joining
  // them hardly waits, and they must be joined before erase because destroying a joinable
  // std::thread ends the process.
  auto finished = std::partition(connections_.begin(), connections_.end(),
                                 [](const Connection& c) { return !c.done->load(); });
  for (auto it = finished; it != connections_.end(); ++it) it->thread.join();
  connections_.erase(finished, connections_.end());
}

void RawPeer::accept_loop() {
  while (!stopping_) {
    pollfd waiting{listen_fd_, POLLIN, 0};
    if (::poll(&waiting, 1, kPollSliceMs) <= 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_accepted_;
    reap_finished();
    // Shared by the thread and its Connection entry, so the flag stays put while the vector moves
    // entries about.
    auto done = std::make_shared<std::atomic<bool>>(false);
    connections_.push_back({std::thread([this, fd, done] {
                              serve(fd);
                              done->store(true);
                            }),
                            done});
  }
}

bool RawPeer::wait_readable(int fd) {
  while (!stopping_) {
    pollfd waiting{fd, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, kPollSliceMs);
    // Hang-ups and socket errors count as ready too; the recv() that follows reports them.
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
  return false;
}

bool RawPeer::sleep_unless_stopping(std::chrono::milliseconds length) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !stop_signal_.wait_for(lock, length, [this] { return stopping_.load(); });
}

bool RawPeer::send_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    if (stopping_) return false;
    pollfd waiting{fd, POLLOUT, 0};
    if (::poll(&waiting, 1, kPollSliceMs) <= 0) continue;
    // MSG_NOSIGNAL turns a departed client into an error instead of a SIGPIPE, and MSG_DONTWAIT
    // keeps a large send from blocking past a stop. A partial send just advances data and loops.
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return false;  // the client left
    }
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// buffer outlives the call: bytes read beyond this request stay in it and begin the next one.
// False means the client left, the head grew too long or the peer is stopping.
bool RawPeer::read_request(int fd, std::string& buffer, RawRequest& request) {
  std::size_t head_end = std::string::npos;
  char chunk[16384];
  for (;;) {
    head_end = buffer.find("\r\n\r\n");
    if (head_end != std::string::npos) break;
    if (buffer.size() > kMaxHeadBytes || !wait_readable(fd)) return false;
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(got));
  }
  request.head = buffer.substr(0, head_end + 4);
  const std::size_t body_size = content_length_of(request.head);
  while (buffer.size() < head_end + 4 + body_size) {
    if (!wait_readable(fd)) return false;
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(got));
  }
  request.body = buffer.substr(head_end + 4, body_size);
  buffer.erase(0, head_end + 4 + body_size);
  const auto first_space = request.head.find(' ');
  const auto second_space = request.head.find(' ', first_space + 1);
  request.method = request.head.substr(0, first_space);
  // For "GET /api/x HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
  // 4, "/api/x".
  request.target = request.head.substr(first_space + 1, second_space - first_space - 1);
  return true;
}

bool RawPeer::play(int fd, const PeerSteps& steps, bool& keep_alive) {
  keep_alive = false;
  for (const PeerStep& step : steps) {
    switch (step.kind) {
      case PeerStep::Kind::kSend:
        if (!send_all(fd, step.bytes.data(), step.bytes.size())) return false;
        break;
      case PeerStep::Kind::kSendRepeated: {
        // The last piece is cut to fit: a 4-byte pattern with total 10 goes out as 4, 4 and 2. The
        // pattern must not be empty, or left would never shrink.
        std::size_t left = step.total;
        while (left > 0) {
          const std::size_t piece = std::min(left, step.bytes.size());
          if (!send_all(fd, step.bytes.data(), piece)) return false;
          left -= piece;
        }
        break;
      }
      case PeerStep::Kind::kDrip:
        for (char byte : step.bytes) {
          if (!send_all(fd, &byte, 1) || !sleep_unless_stopping(step.interval)) return false;
        }
        break;
      case PeerStep::Kind::kPause:
        if (!sleep_unless_stopping(step.interval)) return false;
        break;
      case PeerStep::Kind::kReset: {
        // Lingering for zero seconds makes the close() in serve() send a reset instead of an
        // orderly end.
        const linger abort_on_close{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
        return false;
      }
      case PeerStep::Kind::kHoldOpen: {
        char sink[4096];
        // Incoming bytes are read and dropped, so that recv() can reach the client's close.
        while (wait_readable(fd)) {
          if (::recv(fd, sink, sizeof sink, 0) <= 0) break;
        }
        return false;
      }
      case PeerStep::Kind::kKeepAlive:
        // Ends the script here; steps listed after this one are not played.
        keep_alive = true;
        return true;
    }
  }
  return true;
}

void RawPeer::serve(int fd) {
  if (!read_requests_) {
    // Accept and never read: the request stays in the socket buffers until the client
    // gives up or the peer stops.
    std::unique_lock<std::mutex> lock(mutex_);
    stop_signal_.wait(lock, [this] { return stopping_.load(); });
    lock.unlock();
    ::close(fd);
    return;
  }
  std::string buffer;
  for (;;) {
    RawRequest request;
    if (!read_request(fd, buffer, request)) break;
    if (recording_) {
      // Recorded before the answer is played, so a client that has its answer will find its
      // request in requests().
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    bool keep = false;
    // The responder runs on the connection's thread without the lock, so one that touches shared
    // state must guard it itself.
    if (!play(fd, responder_(request), keep) || !keep) break;
  }
  ::close(fd);
}

}  // namespace tarnwick::testing
