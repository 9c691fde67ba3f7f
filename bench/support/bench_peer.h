// A loopback HTTP peer for the benchmarks: answers GET routes with fixed bodies at once,
// and holds every request to the hold route until released. Unlike the test peer it keeps
// no record of requests (a benchmark sends millions) and runs one handler thread per
// connection up to a large pool, so hundreds of overlapping requests and kept-alive
// connections are served without queueing behind each other.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace tarnwick::bench {

class BenchPeer {
 public:
  // Requests to "/api" + kHoldPath wait until release_held() or the peer stops.
  static constexpr const char* kHoldPath = "/servers";

  explicit BenchPeer(std::size_t handler_threads = 600);
  ~BenchPeer();

  BenchPeer(const BenchPeer&) = delete;
  BenchPeer& operator=(const BenchPeer&) = delete;

  // "http://127.0.0.1:<port>/api".
  std::string base_url() const;

  // GET "/api" + `path` answers 200 with `body` (application/json). Call before traffic.
  void answer(const std::string& path, std::string body);

  // Number of requests currently held on the hold route.
  std::size_t held_count() const;
  // Blocks until `count` requests are held.
  void wait_until_held(std::size_t count) const;
  // Lets every held request answer.
  void release_held();

 private:
  void hold();

  httplib::Server server_;
  std::thread listener_;
  int port_ = 0;
  std::map<std::string, std::string> answers_;  // written before traffic, read-only after

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  // State below is protected by mutex_.
  std::size_t held_ = 0;
  std::size_t generation_ = 0;
  bool stopping_ = false;
};

}  // namespace tarnwick::bench
