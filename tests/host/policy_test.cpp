// Origins, command routing with the access policy, and the opener's limits.
#include <gtest/gtest.h>

#include "host_logic/command_route.h"
#include "host_logic/opener_request.h"
#include "host_logic/origin.h"
#include "keyring/keyring_commands.h"

namespace tarnwick {
namespace {

// Fixes which page may reach which host facility. An address is first reduced to an origin, and
// is_app_uri decides whether that address belongs to the app. route_command combines the command
// name with the caller's window label, page address and development flag, and gives either a
// target or a rejection text. An accepted open_url command has its own limits, checked by
// decode_open_url on the address and the optional program. Rejection texts are compared in full,
// so a change of wording fails these tests.
TEST(Origin, OfAddresses) {
  struct {
    const char* uri;
    const char* origin;
  } const cases[] = {
      {"vantr://localhost/", "vantr://localhost"},
      {"vantr://localhost/assets/index.js?x=1#y", "vantr://localhost"},
      {"VANTR://LocalHost", "vantr://localhost"},
      {"vantr://localhost@evil.example/", "vantr://evil.example"},
      {"vantr://localhost.evil.example/", "vantr://localhost.evil.example"},
      {"http://127.0.0.1:1420/src/main.tsx", "http://127.0.0.1:1420"},
      {"https://example.com:8443", "https://example.com:8443"},
      {"about:blank", "null"},
      {"data:text/html,<p>", "null"},
      {"javascript:alert(1)", "null"},
      {"file:///etc/passwd", "null"},
      {"/relative/path", "null"},
      {"", "null"},
  };
  for (const auto& row : cases) EXPECT_EQ(origin_of(row.uri), row.origin) << row.uri;
}

TEST(Origin, DevServerCountsOnlyInDevelopmentBuilds) {
  EXPECT_TRUE(is_app_uri("vantr://localhost/login", false));
  EXPECT_TRUE(is_app_uri("vantr://localhost/login", true));
  EXPECT_FALSE(is_app_uri("http://127.0.0.1:1420/", false));
  EXPECT_TRUE(is_app_uri("http://127.0.0.1:1420/", true));
  EXPECT_FALSE(is_app_uri("http://127.0.0.1:1421/", true));
  EXPECT_FALSE(is_app_uri("http://localhost:1420/", true));
  EXPECT_FALSE(is_app_uri("https://vantr.localhost/", true));
  EXPECT_FALSE(is_app_uri("vantr://other/", true));
}

using Route = std::variant<CommandTarget, Rejected>;

TEST(CommandRoute, NamesGoToTheirTargets) {
  // This caller satisfies the access policy, so every rejection in the table is due to the name
  // alone.
  const Caller page{"main", "vantr://localhost/", false};
  // Names are matched with their case. OPEN_URL is therefore refused like other plugin names
  // outside the policy, while KEYRING_LOAD_VAULT_KEY has no plugin prefix and falls through to the
  // bridge like any unknown name. The two rejection texts differ on purpose in the table:
  // reveal_item_in_dir is not found, the other refused plugin commands are not allowed.
  struct {
    const char* name;
    Route route;
  } const cases[] = {
      {"login_init", CommandTarget::kBridge},
      {"login_get_launch_state", CommandTarget::kBridge},
      {"no_such_command", CommandTarget::kBridge},  // the table answers "not found"
      {"window_minimize", CommandTarget::kWindowMinimize},
      {"window_close", CommandTarget::kWindowClose},
      {"window_start_dragging", CommandTarget::kWindowStartDragging},
      {"plugin:opener|open_url", CommandTarget::kOpenUrl},
      {"plugin:opener|reveal_item_in_dir",
       Rejected{"Command plugin:opener|reveal_item_in_dir not found"}},
      {"plugin:window|minimize", Rejected{"Command plugin:window|minimize not allowed by ACL"}},
      {"plugin:window|close", Rejected{"Command plugin:window|close not allowed by ACL"}},
      {"plugin:window|start_dragging",
       Rejected{"Command plugin:window|start_dragging not allowed by ACL"}},
      {"plugin:opener|open_path", Rejected{"Command plugin:opener|open_path not allowed by ACL"}},
      {"plugin:shell|execute", Rejected{"Command plugin:shell|execute not allowed by ACL"}},
      {"plugin:opener|OPEN_URL", Rejected{"Command plugin:opener|OPEN_URL not allowed by ACL"}},
      {"keyring_load_vault_key", CommandTarget::kKeyring},
      {"keyring_create_vault_key", CommandTarget::kKeyring},
      {"keyring_forget_vault_key", CommandTarget::kKeyring},
      {"keyring_load_password", CommandTarget::kBridge},  // not a keyring command
      {"KEYRING_LOAD_VAULT_KEY", CommandTarget::kBridge},
  };
  for (const auto& row : cases) EXPECT_EQ(route_command(row.name, page), row.route) << row.name;
}

TEST(CommandRoute, FacilityNeedsMainWindowAndAppOrigin) {
  const Rejected acl{"Command plugin:opener|open_url not allowed by ACL"};
  // Each refused row breaks one condition, either the window label or the page. The last two rows
  // differ only in the development flag, which alone turns the refusal into a target.
  struct {
    Caller caller;
    Route route;
  } const cases[] = {
      {{"main", "vantr://localhost/", false}, CommandTarget::kOpenUrl},
      {{"main", "vantr://localhost/login", false}, CommandTarget::kOpenUrl},
      {{"other", "vantr://localhost/", false}, acl},
      {{"main", "https://example.com/", false}, acl},
      {{"main", "about:blank", false}, acl},
      {{"main", "http://127.0.0.1:1420/", false}, acl},
      {{"main", "http://127.0.0.1:1420/", true}, CommandTarget::kOpenUrl},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(route_command("plugin:opener|open_url", row.caller), row.route)
        << row.caller.window_label << " " << row.caller.page_uri;
  }
  // The program's own commands are not subject to the policy.
  EXPECT_EQ(route_command("window_minimize", {"other", "https://example.com/", false}),
            Route{CommandTarget::kWindowMinimize});
}

TEST(CommandRoute, KeyringNeedsMainWindowAndAppOrigin) {
  // An empty page address counts as a foreign page, because its origin is null.
  struct {
    Caller caller;
    bool allowed;
  } const cases[] = {
      {{"main", "vantr://localhost/", false}, true},
      {{"main", "vantr://localhost/profiles", false}, true},
      {{"other", "vantr://localhost/", false}, false},
      {{"main", "https://example.com/", false}, false},
      {{"main", "about:blank", false}, false},
      {{"main", "", false}, false},
      {{"main", "http://127.0.0.1:1420/", false}, false},
      {{"main", "http://127.0.0.1:1420/", true}, true},
  };
  // Running over the shared name list means that a keyring command added there is checked against
  // all callers without a change here.
  for (const std::string_view name : kKeyringCommandNames) {
    for (const auto& row : cases) {
      // A refused keyring command must be rejected outright. Falling back to kBridge, as unknown
      // names do, would fail this comparison.
      const Route expected =
          row.allowed ? Route{CommandTarget::kKeyring}
                      : Route{Rejected{"Command " + std::string(name) + " not allowed by ACL"}};
      EXPECT_EQ(route_command(name, row.caller), expected)
          << name << " " << row.caller.window_label << " " << row.caller.page_uri;
    }
  }
}

// The pattern has to cover the whole text, so a leading blank or a trailing rest is a mismatch,
// and a star may match nothing. For a*c*e on abcde the stars take b and d; abcd fails because no e
// is left for the end.
TEST(Glob, StarMatchesAnyText) {
  EXPECT_TRUE(glob_match("https://*", "https://"));
  EXPECT_TRUE(glob_match("https://*", "https://example.com/a?b"));
  EXPECT_FALSE(glob_match("https://*", "http://example.com"));
  EXPECT_FALSE(glob_match("https://*", " https://example.com"));
  EXPECT_TRUE(glob_match("a*c*e", "abcde"));
  EXPECT_FALSE(glob_match("a*c*e", "abcd"));
  EXPECT_TRUE(glob_match("exact", "exact"));
  EXPECT_FALSE(glob_match("exact", "exactly"));
}

using Open = std::variant<OpenUrlRequest, std::string>;

TEST(OpenerRequest, ScopeAndPrograms) {
  struct {
    const char* args;
    Open expected;
  } const cases[] = {
      {R"j({"url":"https://tarnwick.example/auth/register"})j",
       OpenUrlRequest{"https://tarnwick.example/auth/register", std::nullopt}},
      {R"j({"url":"http://example.com","with":null})j",
       OpenUrlRequest{"http://example.com", std::nullopt}},
      {R"j({"url":"mailto:team@example.com"})j", OpenUrlRequest{"mailto:team@example.com", {}}},
      {R"j({"url":"tel:+70000000000"})j", OpenUrlRequest{"tel:+70000000000", {}}},
      {R"j({"url":"https://example.com","with":"firefox"})j",
       OpenUrlRequest{"https://example.com", "firefox"}},
      {R"j({"url":"file:///etc/passwd"})j", "Not allowed to open url file:///etc/passwd"},
      {R"j({"url":"javascript:alert(1)"})j", "Not allowed to open url javascript:alert(1)"},
      {R"j({"url":"data:text/html,<script>x</script>"})j",
       "Not allowed to open url data:text/html,<script>x</script>"},
      {R"j({"url":"/home/user/.bashrc"})j", "Not allowed to open url /home/user/.bashrc"},
      {R"j({"url":"HTTPS://example.com"})j", "Not allowed to open url HTTPS://example.com"},
      {R"j({"url":"vantr://localhost/"})j", "Not allowed to open url vantr://localhost/"},
      {R"j({"url":""})j", "Not allowed to open url "},
      {R"j({"url":"https://example.com","with":"sh"})j",
       "Not allowed to open url https://example.com with sh"},
      {R"j({"url":"https://example.com","with":"/usr/bin/firefox"})j",
       "Not allowed to open url https://example.com with /usr/bin/firefox"},
      {R"j({"url":"https://example.com","with":"firefox --new-window"})j",
       "Not allowed to open url https://example.com with firefox --new-window"},
      {R"j({"url":"file:///x","with":"sh"})j", "Not allowed to open url file:///x"},
      {R"j({"url":"https://example.com","with":1})j",
       "invalid opener arguments: with must be text"},
      {R"j({"url":42})j", "invalid opener arguments: url must be text"},
      {R"j({})j", "invalid opener arguments: url must be text"},
      {R"j([1])j", "invalid opener arguments: expected an object"},
  };
  for (const auto& row : cases) {
    // Json::parse throws on malformed text, so each row must be valid JSON; only its shape may be
    // wrong.
    EXPECT_EQ(decode_open_url(Json::parse(row.args)), row.expected) << row.args;
  }
}

}  // namespace
}  // namespace tarnwick
