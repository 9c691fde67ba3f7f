// A scriptable HTTP peer on 127.0.0.1 for tests: it listens on a free port, records every
// request (method, raw target, headers, body) in arrival order, and answers each route as
// scripted: a status and body, after a delay, or hanging, or stalling or dropping the
// connection half-way through the body. Unscripted routes answer 200 with {}.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarnwick::testing {

struct RecordedRequest {
  std::string method;
  std::string target;  // as sent, percent-encoding untouched
  httplib::Headers headers;
  std::string body;
  int remote_port = 0;  // the client's port: equal ports mean a reused connection

  bool has_header(const std::string& name) const { return headers.count(name) > 0; }
  std::string header(const std::string& name) const;
};

struct PeerScript {
  enum class Mode {
    kAnswer,     // answer at once (after `head_delay`)
    kHang,       // send nothing until released or the peer stops, then answer
    kStallBody,  // send the head and the first half of the body, then wait until released
    kDropBody,   // send the head and the first half of the body, then close the connection
  };

  int status = 200;
  std::string body = "{}";
  std::string content_type = "application/json";
  Mode mode = Mode::kAnswer;
  std::chrono::milliseconds head_delay{0};
  httplib::Headers headers;  // sent with the answer

  static PeerScript json(std::string body, int status = 200) {
    PeerScript script;
    script.body = std::move(body);
    script.status = status;
    return script;
  }
  static PeerScript with_mode(Mode mode, std::string body = "{\"late\":true}") {
    PeerScript script;
    script.mode = mode;
    script.body = std::move(body);
    return script;
  }
};

class TestPeer {
 public:
  TestPeer();
  ~TestPeer();

  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>/api"; routes are scripted with paths below "/api".
  std::string base_url() const;

  // Scripts `method` (GET or POST) on the raw target "/api" + `path`.
  void on(const std::string& method, const std::string& path, PeerScript script);

  std::vector<RecordedRequest> requests() const;
  // Waits (at most `limit`) until `count` requests have arrived; false on time-out.
  bool wait_for_requests(std::size_t count,
                         std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  // Number of handlers currently held back by kHang or kStallBody.
  std::size_t held_count() const;
  // Waits (at most `limit`) until `count` handlers are held; a request is recorded a
  // moment before its handler is held, so tests that count held ones wait for this.
  bool wait_for_held(std::size_t count,
                     std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  // Lets every held handler finish its answer.
  void release_held();

 private:
  void handle(const httplib::Request& request, httplib::Response& response);
  PeerScript script_for(const std::string& method, const std::string& target) const;
  // Blocks until released or stopping.
  void hold();

  httplib::Server server_;
  std::thread listener_;
  int port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  // State below is protected by mutex_.
  std::map<std::pair<std::string, std::string>, PeerScript> scripts_;
  std::vector<RecordedRequest> requests_;
  std::size_t held_ = 0;
  std::size_t release_generation_ = 0;
  bool stopping_ = false;
};

}  // namespace tarnwick::testing
