// A raw TCP peer on 127.0.0.1 for fault tests: it listens on a free port and plays a script
// of bytes, pauses, drips, resets and closes on every connection, below the level where an
// HTTP server library would tidy the answer up. Each connection runs on its own thread.
//
// Per connection: read one request (head and Content-Length body), record it, ask the
// responder for the steps, play them; after the last step the connection is closed, unless
// the steps end in keep_alive(), which reads the next request on the same connection.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick::testing {

struct PeerStep {
  enum class Kind {
    kSend,          // `bytes` at once
    kSendRepeated,  // `bytes` over and over until `total` bytes went out
    kDrip,          // `bytes` one byte at a time, `interval` apart
    kPause,         // nothing for `interval`
    kReset,         // abort the connection with a TCP reset
    kHoldOpen,      // keep the connection open, sending nothing, until the client leaves
    kKeepAlive,     // read the next request on this connection
  };
  Kind kind = Kind::kSend;
  std::string bytes;
  std::size_t total = 0;
  std::chrono::milliseconds interval{0};
};

using PeerSteps = std::vector<PeerStep>;

PeerStep send_bytes(std::string bytes);
PeerStep send_repeated(std::string pattern, std::size_t total);
PeerStep drip(std::string bytes, std::chrono::milliseconds interval);
PeerStep pause_for(std::chrono::milliseconds length);
PeerStep reset_connection();
PeerStep hold_open();
PeerStep keep_alive();

// "HTTP/1.1 <status>\r\n" + headers + "Content-Length: <size>\r\n\r\n" + body.
std::string http_answer(const std::string& status_line, const std::string& body,
                        const std::string& extra_headers = "Content-Type: application/json\r\n");

struct RawRequest {
  std::string method;
  std::string target;
  std::string head;
  std::string body;
};

using Responder = std::function<PeerSteps(const RawRequest&)>;

class RawPeer {
 public:
  // `read_requests` false makes a peer that accepts connections and never reads from them.
  explicit RawPeer(Responder responder, bool read_requests = true);
  // The same steps for every request.
  explicit RawPeer(PeerSteps steps);
  ~RawPeer();

  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>/api".
  std::string base_url() const;

  std::vector<RawRequest> requests() const;
  // Whether requests are kept for requests(); on at start. Load runs turn it off so the
  // record does not count as memory growth.
  void set_recording(bool on) { recording_ = on; }
  std::size_t connection_count() const { return connections_accepted_.load(); }

 private:
  struct Connection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void accept_loop();
  void serve(int fd);
  bool read_request(int fd, std::string& buffer, RawRequest& request);
  // False when the connection is finished (closed, reset or the peer is stopping).
  bool play(int fd, const PeerSteps& steps, bool& keep_alive);
  bool send_all(int fd, const char* data, std::size_t size);
  bool wait_readable(int fd);
  // Sleeps for `length` unless the peer stops first; false when stopping.
  bool sleep_unless_stopping(std::chrono::milliseconds length);
  void reap_finished();

  Responder responder_;
  bool read_requests_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> connections_accepted_{0};
  std::atomic<bool> recording_{true};
  std::thread acceptor_;

  mutable std::mutex mutex_;
  std::condition_variable stop_signal_;
  // State below is protected by mutex_ (connections_ only touched by the acceptor and
  // the destructor after the acceptor has ended).
  std::vector<RawRequest> requests_;
  std::vector<Connection> connections_;
};

}  // namespace tarnwick::testing
