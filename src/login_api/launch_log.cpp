// The launch log relay; see launch_log.h.
#include "login_api/launch_log.h"

#include "core/json_text.h"

namespace tarnwick {

namespace {

// `answer` made compact, with `entries` in place of the entries at `span`. The pieces are
// cut between values, never inside a string, so each can be made compact on its own.
std::string compact_with_entries(std::string_view answer, LogEntriesSpan span,
                                 std::string_view entries) {
  std::string state = minify_json(answer.substr(0, span.begin));
  state += minify_json(entries);
  state += minify_json(answer.substr(span.end));
  return state;
}

}  // namespace

std::optional<LogEntriesSpan> find_log_entries(std::string_view answer) {
  const std::optional<std::string_view> logs = object_member_text(answer, "logs");
  if (!logs || logs->size() < 2 || logs->front() != '[') return std::nullopt;
  const auto begin = static_cast<std::size_t>(logs->data() - answer.data()) + 1;
  return LogEntriesSpan{begin, begin + logs->size() - 2};
}

std::optional<std::string_view> entries_after(std::string_view before, std::string_view now) {
  if (before.empty()) return now;
  if (!now.starts_with(before)) return std::nullopt;
  // `before` is whole entries, so `now` has the same ones up to there; only a comma right
  // after makes the rest new entries ("12" against "123" is one longer entry, and blanks
  // before the comma are simply not taken for a match).
  if (now.size() == before.size()) return now.substr(now.size());
  if (now[before.size()] != ',') return std::nullopt;
  return now.substr(before.size() + 1);
}

std::optional<AnswerAfterHeld> answer_after_held(std::string_view answer, std::string_view held) {
  // Blanks alone are no entry: a comma after them would pass for more entries ("[ ,"a"]").
  if (trim_json_blanks(held).empty()) return std::nullopt;
  const std::size_t at = answer.find(held);
  if (at == std::string_view::npos || at == 0 || answer[at - 1] != '[') return std::nullopt;
  const std::size_t after = at + held.size();
  if (after >= answer.size() || (answer[after] != ',' && answer[after] != ']')) {
    return std::nullopt;
  }
  const bool more = answer[after] == ',';
  std::string rest;
  rest.reserve(answer.size() - held.size());
  rest.append(answer.substr(0, at)).append(answer.substr(more ? after + 1 : after));
  if (check_json_document(rest)) return std::nullopt;
  const std::optional<LogEntriesSpan> span = find_log_entries(rest);
  if (!span || span->begin != at) return std::nullopt;
  // After a comma at least one entry must follow ("[held,]" is not valid); without one,
  // none may.
  const bool has_entries =
      !trim_json_blanks(std::string_view(rest).substr(at, span->end - at)).empty();
  if (has_entries != more) return std::nullopt;
  return AnswerAfterHeld{std::move(rest), *span};
}

Outcome LaunchLogRelay::relay(std::string_view body, std::optional<std::string_view> held) {
  const std::string_view document = trim_json_blanks(body);
  if (document.empty()) return Outcome::error("the response body is empty");
  const std::lock_guard lock(mutex_);
  const bool held_last = held && entries_ && *held == std::to_string(version_);

  // The usual poll: the page holds the last list and the log has only grown. Only what is
  // around the held entries is checked and copied.
  if (held_last) {
    if (auto grown = answer_after_held(document, *entries_)) {
      const std::string_view rest = grown->rest;
      const std::string_view added =
          rest.substr(grown->added.begin, grown->added.end - grown->added.begin);
      if (!trim_json_blanks(added).empty()) entries_->append(",").append(added);
      return Outcome::value(wrap(compact_with_entries(rest, grown->added, added), true));
    }
  }

  if (auto fault = check_json_document(document)) return Outcome::error(*std::move(fault));
  const std::optional<LogEntriesSpan> span = find_log_entries(document);
  if (!span) {
    entries_.reset();
    return Outcome::value(wrap(minify_json(document), false));
  }
  const std::string_view now = document.substr(span->begin, span->end - span->begin);
  const std::optional<std::string_view> added =
      held_last ? entries_after(*entries_, now) : std::nullopt;
  std::string state = added ? compact_with_entries(document, *span, *added) : minify_json(document);
  entries_ = std::string(now);
  return Outcome::value(wrap(state, added.has_value()));
}

std::string LaunchLogRelay::wrap(std::string_view state, bool append) {
  version_ += 1;
  std::string out = "{\"state\":";
  out.append(state);
  out.append(",\"logsVersion\":\"").append(std::to_string(version_)).append("\",\"logsAppend\":");
  out.append(append ? "true}" : "false}");
  return out;
}

}  // namespace tarnwick
