// The launch log relay: where an answer's entries lie, which entries are new, and the
// answers a run of polls receives.
#include "login_api/launch_log.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarnwick {
namespace {

TEST(LaunchLog, FindsTheEntriesOfTheLogsArray) {
  const struct {
    std::string answer;
    std::optional<std::string> entries;
  } cases[] = {
      {R"({"stage":"x","logs":["a","b"],"n":1})", R"("a","b")"},
      {R"({"logs":[]})", ""},
      {R"({"logs":["]"],"x":"[logs"})", R"("]")"},
      {R"({"logs":["old"],"logs":["new"]})", R"("new")"},  // the last one counts, as in a tree
      {R"({"x":{"logs":["inner"]}})", std::nullopt},
      {R"({"logs":"text"})", std::nullopt},
      {R"({"logs":null})", std::nullopt},
      {R"(["logs"])", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto span = find_log_entries(c.answer);
    ASSERT_EQ(span.has_value(), c.entries.has_value()) << c.answer;
    if (span) {
      EXPECT_EQ(c.answer.substr(span->begin, span->end - span->begin), *c.entries);
    }
  }
}

TEST(LaunchLog, EntriesAfterTheHeldOnes) {
  const struct {
    std::string before;
    std::string now;
    std::optional<std::string> added;
  } cases[] = {
      {"", R"("a","b")", R"("a","b")"},
      {R"("a")", R"("a","b","c")", R"("b","c")"},
      {R"("a","b")", R"("a","b")", ""},
      {"12", "123", std::nullopt},                     // a longer number, not a new entry
      {R"("a")", R"("ab")", std::nullopt},             // cannot happen with strings; still refused
      {R"("a","b")", R"("a","x","c")", std::nullopt},  // the middle changed
      {R"("a","b")", R"("a")", std::nullopt},          // shorter
      {R"("a","b")", R"("b","a","b")", std::nullopt},  // a new launch
      {R"("\u0061")", R"("a","b")", std::nullopt},     // written differently: whole list
  };
  for (const auto& c : cases) {
    const auto added = entries_after(c.before, c.now);
    ASSERT_EQ(added.has_value(), c.added.has_value()) << c.before << " / " << c.now;
    if (added) {
      EXPECT_EQ(std::string(*added), *c.added);
    }
  }
}

// One poll after another: what the page holds, what the service answers, what the page gets.
TEST(LaunchLog, AnswersOfARunOfPolls) {
  LaunchLogRelay relay;
  const struct {
    const char* why;
    std::optional<std::string> held;
    std::string answer;
    std::string relayed;
  } polls[] = {
      {"first poll: whole log", std::nullopt, R"({"s":1,"logs":["a"]})",
       R"({"state":{"s":1,"logs":["a"]},"logsVersion":"1","logsAppend":false})"},
      {"held the last: only new entries", "1", R"({"s":2,"logs":["a","b","c"],"t":0})",
       R"({"state":{"s":2,"logs":["b","c"],"t":0},"logsVersion":"2","logsAppend":true})"},
      {"nothing new", "2", R"({"logs":["a","b","c"]})",
       R"({"state":{"logs":[]},"logsVersion":"3","logsAppend":true})"},
      {"an older version (an answer the page dropped)", "2", R"({"logs":["a","b","c","d"]})",
       R"({"state":{"logs":["a","b","c","d"]},"logsVersion":"4","logsAppend":false})"},
      {"the middle changed", "4", R"({"logs":["a","X","c","d","e"]})",
       R"({"state":{"logs":["a","X","c","d","e"]},"logsVersion":"5","logsAppend":false})"},
      {"no list", "5", R"({"status":"idle"})",
       R"({"state":{"status":"idle"},"logsVersion":"6","logsAppend":false})"},
      {"a list after none", "6", R"({"logs":["z"]})",
       R"({"state":{"logs":["z"]},"logsVersion":"7","logsAppend":false})"},
      {"a version never given", "99", R"({"logs":["z","y"]})",
       R"({"state":{"logs":["z","y"]},"logsVersion":"8","logsAppend":false})"},
      {"not an object", "8", "[1]", R"({"state":[1],"logsVersion":"9","logsAppend":false})"},
  };
  for (const auto& poll : polls) {
    EXPECT_EQ(relay.relay(poll.answer, poll.held), poll.relayed) << poll.why;
  }
}

}  // namespace
}  // namespace tarnwick
