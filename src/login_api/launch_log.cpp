// The launch log relay; see launch_log.h.
#include "login_api/launch_log.h"

#include "core/json_text.h"

namespace tarnwick {

std::optional<LogEntriesSpan> find_log_entries(std::string_view answer) {
  const std::optional<std::string_view> logs = object_member_text(answer, "logs");
  if (!logs || logs->size() < 2 || logs->front() != '[') return std::nullopt;
  const auto begin = static_cast<std::size_t>(logs->data() - answer.data()) + 1;
  return LogEntriesSpan{begin, begin + logs->size() - 2};
}

std::optional<std::string_view> entries_after(std::string_view before, std::string_view now) {
  if (before.empty()) return now;
  if (!now.starts_with(before)) return std::nullopt;
  // Compact entries end where a comma or the end follows; anything else means the last
  // entry of `before` is only the start of a longer one ("12" against "123").
  if (now.size() == before.size()) return now.substr(now.size());
  if (now[before.size()] != ',') return std::nullopt;
  return now.substr(before.size() + 1);
}

std::string LaunchLogRelay::relay(std::string_view answer, std::optional<std::string_view> held) {
  const std::optional<LogEntriesSpan> span = find_log_entries(answer);
  const std::lock_guard lock(mutex_);
  const bool held_last = held && entries_ && *held == std::to_string(version_);
  std::string state;
  bool append = false;
  if (span) {
    const std::string_view now = answer.substr(span->begin, span->end - span->begin);
    const std::optional<std::string_view> added =
        held_last ? entries_after(*entries_, now) : std::nullopt;
    if (added) {
      append = true;
      state.reserve(answer.size() - now.size() + added->size());
      state.append(answer.substr(0, span->begin)).append(*added).append(answer.substr(span->end));
    }
    entries_ = std::string(now);
  } else {
    entries_.reset();
  }
  version_ += 1;
  std::string out = "{\"state\":";
  out.append(append ? std::string_view(state) : answer);
  out.append(",\"logsVersion\":\"").append(std::to_string(version_)).append("\",\"logsAppend\":");
  out.append(append ? "true}" : "false}");
  return out;
}

}  // namespace tarnwick
