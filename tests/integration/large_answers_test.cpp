// Hostile answers: extreme nesting and very large bodies settle the command with a value or
// an error text and never bring the process down.
#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "test_peer.h"
#include "test_support.h"

namespace tarnwick {
namespace {

using testing::PeerScript;
using testing::run_command;
using testing::TestPeer;

// A well-formed document of 200,000 bytes, so in the tests that use it only the depth can be
// objectionable.
const std::string kDeep = std::string(100000, '[') + std::string(100000, ']');

TEST(LargeAnswers, AHundredThousandLevelsPassThroughAsText) {
  TestPeer peer;
  peer.on("GET", "/servers", PeerScript::json(kDeep));
  auto state = testing::make_state(peer.base_url());
  EXPECT_EQ(run_command(*state, "login_fetch_servers", "{}"), Outcome::value(kDeep));
}

TEST(LargeAnswers, AHundredThousandLevelsInTheMethodListAreRejected) {
  TestPeer peer;
  // The entry is complete apart from its deep details value, so the expected refusal comes from
  // depth alone.
  peer.on("GET", "/auth/methods",
          PeerScript::json(R"([{"name":"n","displayName":"D","visible":true,"features":[],)"
                           R"("details":)" +
                           kDeep + "}]"));
  auto state = testing::make_state(peer.base_url());
  EXPECT_EQ(run_command(*state, "login_get_methods", "{}"),
            Outcome::error("invalid methods payload: nesting deeper than 512 levels"));
  // Here the nesting starts at the first byte and no method entry exists, yet depth must still be
  // the reported reason.
  peer.on("GET", "/auth/methods", PeerScript::json(kDeep));
  EXPECT_EQ(run_command(*state, "login_get_methods", "{}"),
            Outcome::error("invalid methods payload: nesting deeper than 512 levels"));
}

TEST(LargeAnswers, UnbalancedDeepNestingIsAPayloadError) {
  TestPeer peer;
  peer.on("GET", "/servers", PeerScript::json(std::string(100000, '{')));
  auto state = testing::make_state(peer.base_url());
  const Outcome outcome = run_command(*state, "login_fetch_servers", "{}");
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // check and leaves the rest of the message open.
  EXPECT_EQ(outcome.error_text().rfind("invalid servers payload: ", 0), 0u);
}

TEST(LargeAnswers, FiftyMegabytesSettle) {
  TestPeer peer;
  // 50u << 20 is 52,428,800 letters, plus four bytes for brackets and quotes. That stays below the
  // 67,108,864-byte limit.
  const std::string big = "[\"" + std::string(50u << 20, 'a') + "\"]";
  peer.on("GET", "/servers", PeerScript::json(big));
  std::string broken = big;
  // Index 1 is the opening quote. An apostrophe there makes the JSON invalid without changing the
  // size of the body.
  broken[1] = '\'';
  peer.on("GET", "/profiles", PeerScript::json(broken));
  // Ten minutes in milliseconds, so that a slow transfer does not settle the command by time-out.
  auto state = testing::make_state(peer.base_url(), 600000);

  const Outcome whole = run_command(*state, "login_fetch_servers", "{}");
  ASSERT_TRUE(whole.ok()) << whole.error_text().substr(0, 200);
  EXPECT_EQ(whole.json().size(), big.size());
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 50 MB texts on a mismatch.
  EXPECT_TRUE(whole.json() == big);

  const Outcome bad = run_command(*state, "login_fetch_profiles", "{}");
  EXPECT_EQ(bad.error_text().rfind("invalid fetchProfiles payload: ", 0), 0u);
}

TEST(LargeAnswers, BodiesAboveTheLimitAreCutOffNotBuffered) {
  TestPeer peer;
  // 65u << 20 is 68,157,440 letters, one MiB over the limit of 64 MiB named in the expected text.
  peer.on("GET", "/servers", PeerScript::json("[\"" + std::string(65u << 20, 'a') + "\"]"));
  auto state = testing::make_state(peer.base_url(), 600000);
  const Outcome outcome = run_command(*state, "login_fetch_servers", "{}");
  EXPECT_EQ(outcome.error_text(),
            "invalid servers payload: error reading the response body: the response body is "
            "larger than 67108864 bytes");
}

}  // namespace
}  // namespace tarnwick
