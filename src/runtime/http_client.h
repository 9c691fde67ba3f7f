// The HTTP client every request of the program goes through: one I/O thread drives one
// libcurl multi handle, so any number of requests overlap and connections to the service
// are kept and reused between requests.
//
// Thread crossings: send() may be called from any thread; it pushes the request onto the
// submission queue under queue_mutex_ and wakes the I/O thread with curl_multi_wakeup().
// Everything else (the multi handle, the easy handles, the transfers) belongs to the I/O
// thread alone. Completion callbacks run on the I/O thread, never on the caller's thread
// (except after shutdown, see send()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/result.h"

namespace tarnwick {

enum class HttpMethod { kGet, kPost };

const char* method_name(HttpMethod method);

struct HttpRequest {
  HttpMethod method = HttpMethod::kGet;
  std::string url;
  // Sent with "Content-Type: application/json" when present; without it the request has
  // no body and no Content-Type header.
  std::optional<std::string> json_body;
};

struct HttpResult {
  // True once the head of a final (non-1xx) response has arrived in full.
  bool head_received = false;
  long status = 0;
  std::string reason;  // reason phrase of the status line; may be empty
  std::string body;
  // Set when the transfer did not finish: what went wrong, readable. The transfer is
  // cut short on purpose for a 400-599 status (its body is never read) and for a body
  // above the size limit (body_too_large is then true).
  std::optional<std::string> failure;
  bool body_too_large = false;
};

using HttpCompletion = std::function<void(HttpResult)>;

struct HttpClientOptions {
  // Total time for one request, from the start of connecting to the last body byte.
  // 0 means no time at all: every request fails at once with a time-out.
  std::uint64_t timeout_ms = 10000;
  // Bodies above this size are cut off and reported as such.
  std::size_t max_body_bytes = std::size_t{64} << 20;
};

class HttpClient {
 public:
  // Starts the I/O thread. Returns the client or a description of what failed.
  static Result<std::unique_ptr<HttpClient>> create(HttpClientOptions options);

  // Fails every request still queued or in flight (description "the client was shut
  // down", no head), then stops the I/O thread. REQUIRES: not called on the I/O thread.
  ~HttpClient();

  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts `request`; `on_done` is called exactly once with its result, on the I/O thread.
  // Any thread. After shutdown has begun, `on_done` may run on the calling thread.
  void send(HttpRequest request, HttpCompletion on_done);

  const HttpClientOptions& options() const;

  struct Impl;

 private:
  explicit HttpClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarnwick
