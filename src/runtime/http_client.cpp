// libcurl multi driver; see http_client.h for the threading contract.
//
// Client settings are libcurl's defaults except: the total time-out, no signals (the
// process has other threads), only http and https allowed. Redirects are not followed
// (libcurl's default): a 3xx answer is handed back as it came.
#include "runtime/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tarnwick {
namespace {

// libcurl takes the time-out as a long and adds it to clock values; anything above about
// 34 years is already "no practical limit", so larger values are clamped to it.
constexpr std::uint64_t kLongestTimeoutMs = std::uint64_t{1} << 40;
constexpr const char* kShutDown = "the client was shut down";
constexpr long kPollMs = 1000;
constexpr std::size_t kMaxUpfrontBytes = std::size_t{1} << 20;

struct Transfer {
  HttpRequest request;
  HttpCompletion on_done;
  HttpResult result;
  std::size_t max_body_bytes = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  char error_buffer[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (headers != nullptr) curl_slist_free_all(headers);
  }
};

void complete(HttpCompletion& on_done, HttpResult result) {
  try {
    on_done(std::move(result));
  } catch (...) {
    // A completion must not unwind into libcurl or end the I/O thread.
  }
}

HttpResult failure_without_head(std::string description) {
  HttpResult result;
  result.failure = std::move(description);
  return result;
}

// "HTTP/1.1 404 Not Found\r\n" -> 404 and "Not Found".
void read_status_line(std::string_view line, HttpResult& result) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return;
  line.remove_prefix(space + 1);
  long code = 0;
  std::size_t digits = 0;
  while (digits < line.size() && digits < 3 && line[digits] >= '0' && line[digits] <= '9') {
    code = code * 10 + (line[digits] - '0');
    ++digits;
  }
  result.status = code;
  line.remove_prefix(digits);
  if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  result.reason = std::string(line);
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  HttpResult& result = transfer->result;
  if (line.substr(0, 5) == "HTTP/") {
    read_status_line(line, result);
  } else if (starts_with_ignoring_case(line, "content-length:")) {
    // Room for the announced body up front, so large bodies are not copied while growing;
    // but the announcement is only the peer's word, so no more than kMaxUpfrontBytes: a
    // service announcing huge bodies on many answers would otherwise claim gigabytes before
    // sending a byte. Larger bodies grow from there as they arrive.
    const auto announced = std::strtoull(std::string(line.substr(15)).c_str(), nullptr, 10);
    result.body.reserve(
        std::min<std::size_t>({announced, transfer->max_body_bytes, kMaxUpfrontBytes}));
  } else if (line == "\r\n" || line == "\n") {
    // End of a head. An interim 1xx head is followed by the real one.
    if (result.status >= 100 && result.status < 200) return length;
    result.head_received = true;
    // A rejected status is never read further: stop the transfer here.
    if (result.status >= 400 && result.status <= 599) return 0;
  }
  return length;
}

std::size_t on_body_bytes(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  std::string& body = transfer->result.body;
  if (length > transfer->max_body_bytes - std::min(body.size(), transfer->max_body_bytes)) {
    transfer->result.body_too_large = true;
    return 0;  // stops the transfer with a write error
  }
  body.append(data, length);
  return length;
}

}  // namespace

const char* method_name(HttpMethod method) {
  return method == HttpMethod::kGet ? "GET" : "POST";
}

struct HttpClient::Impl {
  struct Submission {
    HttpRequest request;
    HttpCompletion on_done;
  };

  HttpClientOptions options;
  CURLM* multi = nullptr;
  std::thread io_thread;

  std::mutex queue_mutex;
  // State below is protected by queue_mutex.
  std::vector<Submission> queue;
  bool stopping = false;
  bool accepting = true;  // false once the I/O thread has drained the queue for good

  // I/O thread only.
  std::unordered_map<CURL*, std::unique_ptr<Transfer>> active;

  ~Impl() {
    if (multi != nullptr) curl_multi_cleanup(multi);
  }

  void run() {
    for (;;) {
      std::vector<Submission> incoming;
      {
        std::lock_guard<std::mutex> lock(queue_mutex);
        if (stopping) break;
        incoming.swap(queue);
      }
      for (auto& submission : incoming) start(std::move(submission));
      int running = 0;
      curl_multi_perform(multi, &running);
      collect_finished();
      curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
    }
    shut_down();
  }

  void start(Submission submission) {
    if (options.timeout_ms == 0) {
      // libcurl would read 0 as "no limit"; here it is a time budget of nothing.
      complete(submission.on_done,
               failure_without_head("operation timed out: the time-out is 0 milliseconds"));
      return;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(submission.request);
    transfer->on_done = std::move(submission.on_done);
    transfer->max_body_bytes = options.max_body_bytes;
    transfer->easy = curl_easy_init();
    if (transfer->easy == nullptr) {
      complete(transfer->on_done, failure_without_head("could not create a transfer"));
      return;
    }
    if (auto problem = configure(*transfer)) {
      complete(transfer->on_done, failure_without_head(*problem));
      return;
    }
    const CURLMcode added = curl_multi_add_handle(multi, transfer->easy);
    if (added != CURLM_OK) {
      complete(transfer->on_done, failure_without_head(curl_multi_strerror(added)));
      return;
    }
    CURL* easy = transfer->easy;
    active.emplace(easy, std::move(transfer));
  }

  std::optional<std::string> configure(Transfer& transfer) {
    CURL* easy = transfer.easy;
    const auto timeout = static_cast<long>(std::min(options.timeout_ms, kLongestTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_URL, transfer.request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error_buffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header_line);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body_bytes);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);

    curl_slist* headers = nullptr;
    if (transfer.request.method == HttpMethod::kGet) {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      const std::string* body = transfer.request.json_body ? &*transfer.request.json_body : nullptr;
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(body ? body->size() : 0));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body ? body->data() : "");
      // Without a body, remove the form Content-Type libcurl would add to a POST.
      headers =
          curl_slist_append(headers, body ? "Content-Type: application/json" : "Content-Type:");
      // Large bodies go out at once rather than after a "100 Continue".
      if (headers != nullptr) headers = curl_slist_append(headers, "Expect:");
      if (headers == nullptr) return std::string("could not build the request headers");
      transfer.headers = headers;
      curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    }
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    return std::nullopt;
  }

  void collect_finished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* easy = message->easy_handle;
      const CURLcode code = message->data.result;
      curl_multi_remove_handle(multi, easy);
      auto found = active.find(easy);
      if (found == active.end()) continue;
      std::unique_ptr<Transfer> transfer = std::move(found->second);
      active.erase(found);
      finish(*transfer, code);
    }
  }

  void finish(Transfer& transfer, CURLcode code) {
    HttpResult& result = transfer.result;
    if (result.body_too_large) {
      result.failure =
          "the response body is larger than " + std::to_string(transfer.max_body_bytes) + " bytes";
    } else if (code != CURLE_OK) {
      result.failure = transfer.error_buffer[0] != '\0' ? std::string(transfer.error_buffer)
                                                        : std::string(curl_easy_strerror(code));
    } else if (!result.head_received) {
      result.failure = "the connection closed without a response";
    }
    complete(transfer.on_done, std::move(result));
  }

  void shut_down() {
    for (auto& [easy, transfer] : active) {
      curl_multi_remove_handle(multi, easy);
      transfer->result.failure = kShutDown;
      complete(transfer->on_done, std::move(transfer->result));
    }
    active.clear();
    // Completions may submit follow-up requests; they fail the same way.
    for (;;) {
      std::vector<Submission> late;
      {
        std::lock_guard<std::mutex> lock(queue_mutex);
        if (queue.empty()) {
          accepting = false;
          return;
        }
        late.swap(queue);
      }
      for (auto& submission : late) complete(submission.on_done, failure_without_head(kShutDown));
    }
  }
};

Result<std::unique_ptr<HttpClient>> HttpClient::create(HttpClientOptions options) {
  static const CURLcode global_init = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (global_init != CURLE_OK) {
    return Error{std::string("could not initialise libcurl: ") + curl_easy_strerror(global_init)};
  }
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  impl->multi = curl_multi_init();
  if (impl->multi == nullptr) return Error{"could not create the libcurl multi handle"};
  try {
    impl->io_thread = std::thread([raw = impl.get()] { raw->run(); });
  } catch (const std::exception& ex) {
    return Error{std::string("could not start the I/O thread: ") + ex.what()};
  }
  return std::unique_ptr<HttpClient>(new HttpClient(std::move(impl)));
}

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HttpClient::~HttpClient() {
  {
    std::lock_guard<std::mutex> lock(impl_->queue_mutex);
    impl_->stopping = true;
    curl_multi_wakeup(impl_->multi);
  }
  impl_->io_thread.join();
}

void HttpClient::send(HttpRequest request, HttpCompletion on_done) {
  {
    std::lock_guard<std::mutex> lock(impl_->queue_mutex);
    if (impl_->accepting) {
      impl_->queue.push_back({std::move(request), std::move(on_done)});
      // Under the lock, so the multi handle cannot be cleaned up in between.
      curl_multi_wakeup(impl_->multi);
      return;
    }
  }
  complete(on_done, failure_without_head(kShutDown));
}

const HttpClientOptions& HttpClient::options() const {
  return impl_->options;
}

}  // namespace tarnwick
