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

#include "core/outcome.h"

namespace tarnwick {

// Where the entries of the `logs` array of an answer lie: [begin, end) is the text between
// its brackets. Nothing when the answer is not an object or its `logs` is not an array.
// REQUIRES: `answer` passed check_json_document.
struct LogEntriesSpan {
  std::size_t begin;
  std::size_t end;
};
std::optional<LogEntriesSpan> find_log_entries(std::string_view answer);

// The entries of `now` that follow all of `before`, when `now` begins with every entry of
// `before` written the same way; otherwise nothing. Both are the text between the brackets
// of an array, as written. An entry written differently counts as changed, which only costs
// a whole list.
std::optional<std::string_view> entries_after(std::string_view before, std::string_view now);

// An answer whose `logs` array begins with `held` (entries as written, at least one), checked
// without reading `held` again: `held` is taken out, what is left is checked and must
// have its `logs` array right where `held` began. Then the answer is valid exactly when
// that remainder is, since `held` is whole entries that were valid where they stood.
// Returns the remainder and where its entries lie (the entries after `held`), or nothing
// when `answer` does not have that shape or the remainder is not valid (check the whole
// answer then).
struct AnswerAfterHeld {
  std::string rest;
  LogEntriesSpan added;
};
std::optional<AnswerAfterHeld> answer_after_held(std::string_view answer, std::string_view held);

// Checks each answer as the pass-through does, remembers what the page was last sent and
// shapes the answer as
//   {"state":<answer, compact>,"logsVersion":"<n>","logsAppend":<bool>}
// where, with "logsAppend" true, the answer's `logs` holds only the entries after those
// of version `held`. Every answer gets a new version; the page holds the list of the last
// one it applied and names it in its next poll. One lock keeps answers that finish on
// different threads apart.
class LaunchLogRelay {
 public:
  // `body`: the service's answer. `held`: the version whose list the page holds, or
  // nothing. A body that is not one JSON document gets the pass-through's error text.
  Outcome relay(std::string_view body, std::optional<std::string_view> held);

 private:
  std::string wrap(std::string_view state, bool append);

  std::mutex mutex_;
  std::uint64_t version_ = 0;
  // The entries of the list last sent, as written; nothing when that answer had no list.
  std::optional<std::string> entries_;
};

}  // namespace tarnwick
