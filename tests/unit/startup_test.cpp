// The fatal start-up texts, as a table over their formatting functions.
#include "shell/startup.h"

#include <gtest/gtest.h>

#include "login_api/state.h"

namespace tarnwick {
namespace {

TEST(StartupMessages, FatalTextsCarryTheirErrorAsWorded) {
  const std::string client_failure = std::string(kBuildClientFailed) + "x";
  const struct {
    std::string produced;
    std::string expected;
  } cases[] = {
      {state_failure_message(client_failure),
       R"(failed to initialize login api state: "failed to build rest client: x")"},
      // The state's error is quoted as a string literal, escapes and all.
      {state_failure_message(std::string(kBuildClientFailed) + "bad \"tls\"\\store\n\ttab"),
       R"(failed to initialize login api state: "failed to build rest client: bad \"tls\"\\store\n\ttab")"},
      {state_failure_message(""), R"(failed to initialize login api state: "")"},
      {toolkit_failure_message("cannot open the display"),
       "error while running vantr application: cannot open the display"},
      {setup_failure_message("no \"web view\""), "Failed to setup app: no \"web view\""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.produced, c.expected);
}

}  // namespace
}  // namespace tarnwick
