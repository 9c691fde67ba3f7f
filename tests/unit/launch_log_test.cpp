// The launch log relay: where an answer's entries lie, which entries are new, and the
// answers a run of polls receives.
#include "login_api/launch_log.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/outcome.h"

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
      {R"("a" )", R"("a" ,"b")", R"("b")"},
      {R"("a")", R"("a" ,"b")", std::nullopt},  // a blank where the comma was
  };
  for (const auto& c : cases) {
    const auto added = entries_after(c.before, c.now);
    ASSERT_EQ(added.has_value(), c.added.has_value()) << c.before << " / " << c.now;
    if (added) {
      EXPECT_EQ(std::string(*added), *c.added);
    }
  }
}

// The usual poll's check: the held entries taken out, the rest checked. Anything that is
// not exactly "the held entries, then more" is left to the whole check.
TEST(LaunchLog, AnswersCheckedAroundTheHeldEntries) {
  const std::string held = R"("a","b")";
  const struct {
    std::string answer;
    std::optional<std::string> rest;
    std::optional<std::string> added;
  } cases[] = {
      {R"({"n":1,"logs":["a","b","c"],"m":2})", R"({"n":1,"logs":["c"],"m":2})", R"("c")"},
      {R"({"logs":["a","b"]})", R"({"logs":[]})", ""},
      {R"({"logs":["a","b", "c" ]})", R"({"logs":[ "c" ]})", R"( "c" )"},
      {R"({"logs":["a","b",]})", std::nullopt, std::nullopt},          // a comma and nothing
      {R"({"logs":["a","b", ]})", std::nullopt, std::nullopt},         // a comma and a blank
      {R"({"logs":["a","b","c"],"x":})", std::nullopt, std::nullopt},  // broken elsewhere
      {R"({"logs":["a","b","c)", std::nullopt, std::nullopt},          // cut short
      {R"({"x":["a","b"],"logs":["a","b","c"]})", std::nullopt,
       std::nullopt},                                             // found first elsewhere
      {R"({"x":"["a","b","c"]"})", std::nullopt, std::nullopt},   // inside a string
      {R"({"logs":["z","a","b"]})", std::nullopt, std::nullopt},  // not at the start
      {R"({"logs":["a","bc"]})", std::nullopt, std::nullopt},
      {R"(["a","b","c"])", std::nullopt, std::nullopt},  // no logs member
  };
  for (const auto& c : cases) {
    const auto grown = answer_after_held(c.answer, held);
    ASSERT_EQ(grown.has_value(), c.rest.has_value()) << c.answer;
    if (grown) {
      EXPECT_EQ(grown->rest, *c.rest);
      EXPECT_EQ(grown->rest.substr(grown->added.begin, grown->added.end - grown->added.begin),
                *c.added);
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
    std::string relayed;  // the value, or the error text after "error: "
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
      {"blanks: the answer is made compact", "9", "{\"logs\": [\"a\", \"b c\"] ,\n \"n\" : 1}",
       R"({"state":{"logs":["a","b c"],"n":1},"logsVersion":"10","logsAppend":false})"},
      {"blanks kept the same way: only new entries", "10",
       "{\"logs\": [\"a\", \"b c\", \"d e\"] ,\n \"n\" : 2}",
       R"({"state":{"logs":["d e"],"n":2},"logsVersion":"11","logsAppend":true})"},
      {"a broken body while holding: the pass-through's error, nothing held changes", "11",
       R"({"logs": ["a", "b c", "d e", "f"] ,)",
       "error: parse error at line 1, column 36: syntax error while parsing object key - "
       "unexpected end of input; expected string literal"},
      {"no body", "11", " \n", "error: the response body is empty"},
      {"after errors the page still holds version 11", "11",
       "{\"logs\": [\"a\", \"b c\", \"d e\", \"f\"]}",
       R"({"state":{"logs":["f"]},"logsVersion":"12","logsAppend":true})"},
      {"held, and a broken entry after it", "12",
       "{\"logs\": [\"a\", \"b c\", \"d e\", \"f\", \"g]}",
       "error: parse error at line 1, column 39: syntax error while parsing value - invalid "
       "string: missing closing quote; last read: '\"g]}'"},
      {"a list of blanks", "12", R"({"logs":[ ]})",
       R"({"state":{"logs":[]},"logsVersion":"13","logsAppend":false})"},
      {"held blanks, then a comma: no entry before it, the pass-through's error", "13",
       R"({"logs":[ ,"a"]})",
       "error: parse error at line 1, column 11: syntax error while parsing value - unexpected "
       "','; expected '[', '{', or a literal"},
      {"held blanks, then an entry", "13", R"({"logs":[ "a"]})",
       R"({"state":{"logs":["a"]},"logsVersion":"14","logsAppend":false})"},
  };
  for (const auto& poll : polls) {
    const Outcome outcome = relay.relay(poll.answer, poll.held);
    const std::string shown = outcome.ok() ? outcome.json() : "error: " + outcome.error_text();
    EXPECT_EQ(shown, poll.relayed) << poll.why;
  }
}

}  // namespace
}  // namespace tarnwick
