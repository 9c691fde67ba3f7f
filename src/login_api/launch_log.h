// The launch log as the page last received it, so that the next launch-state answer
// carries only the entries added since. The service answers every poll with the whole
// log; at 100 000 lines that is megabytes for WebKit to copy into the page, and for the
// page to parse, every 450 ms, while only the last few lines are new.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// Where the entries of the `logs` array of an answer lie: [begin, end) is the text between
// its brackets. Nothing when the answer is not an object or its `logs` is not an array.
// REQUIRES: `answer` is compact JSON (no blanks outside strings).
struct LogEntriesSpan {
  std::size_t begin;
  std::size_t end;
};
std::optional<LogEntriesSpan> find_log_entries(std::string_view answer);

// The entries of `now` that follow all of `before`, when `now` begins with every entry of
// `before` written the same way; otherwise nothing. Both are the text between the brackets
// of a compact array. An entry written differently counts as changed, which only costs a
// whole list.
std::optional<std::string_view> entries_after(std::string_view before, std::string_view now);

// Remembers what the page was last sent and shapes each answer as
//   {"state":<answer>,"logsVersion":"<n>","logsAppend":<bool>}
// where, with "logsAppend" true, the answer's `logs` holds only the entries after those
// of version `held`. Every answer gets a new version; the page holds the list of the last
// one it applied and names it in its next poll. One lock keeps answers that finish on
// different threads apart.
class LaunchLogRelay {
 public:
  // `answer`: the service's answer as compact JSON. `held`: the version whose list the page
  // holds, or nothing.
  std::string relay(std::string_view answer, std::optional<std::string_view> held);

 private:
  std::mutex mutex_;
  std::uint64_t version_ = 0;
  // The entries of the list last sent, as written; nothing when that answer had no list.
  std::optional<std::string> entries_;
};

}  // namespace tarnwick
