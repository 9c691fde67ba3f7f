// Origins, command routing with the access policy, and the opener's limits.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "app_config.h"
#include "commands/command_table.h"
#include "host_logic/command_route.h"
#include "host_logic/opener_request.h"
#include "host_logic/origin.h"
#include "result_printing.h"

namespace tarnwick {
namespace {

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

// The application's pages on this platform, and the other platform's origin, which is not
// the application here.
const std::string kAppPage = std::string(app_config::kAppOrigin) + "/";
// Built from kAppPage, so it must stay below it: namespace-scope objects of one source file are
// initialised from top to bottom. The same holds for kApplicationPage further down.
const std::string kAppLoginPage = kAppPage + "login";
// Takes whichever of the two origins is not kAppOrigin, so the tests below can use a page of the
// wrong platform on either system without an #ifdef of their own.
const std::string kOtherPlatformPage =
    std::string(app_config::kAppOrigin == app_config::kLinuxAppOrigin
                    ? app_config::kWindowsAppOrigin
                    : app_config::kLinuxAppOrigin) +
    "/";

// The values are spelled out as literals, so a changed constant fails here instead of moving the
// expectation along with it.
TEST(Origin, EachPlatformHasItsOwn) {
#ifdef _WIN32
  EXPECT_EQ(app_config::kAppOrigin, "http://vantr.localhost");
  EXPECT_EQ(app_config::kStartPage, "http://vantr.localhost/index.html");
#else
  EXPECT_EQ(app_config::kAppOrigin, "vantr://localhost");
  EXPECT_EQ(app_config::kStartPage, "vantr://localhost/");
#endif
  // Ties the two constants together: a start page moved without its origin, or the reverse, fails
  // here.
  EXPECT_EQ(origin_of(app_config::kStartPage), app_config::kAppOrigin);
  // Passes true, the setting that admits more pages, and the other platform's page is still
  // refused.
  EXPECT_FALSE(is_app_uri(kOtherPlatformPage, true));
}

TEST(Origin, PathOfAddresses) {
  struct {
    const char* uri;
    const char* path;
  } const cases[] = {
      {"http://vantr.localhost/index.html", "/index.html"},
      {"http://vantr.localhost", "/"},
      {"http://vantr.localhost?x=/y", "/"},
      {"vantr://localhost/assets/a%20b.js?v=1#top", "/assets/a%20b.js"},
      {"http://user@vantr.localhost/a#b/c", "/a"},
      {"about:blank", ""},
      {"", ""},
  };
  for (const auto& row : cases) EXPECT_EQ(path_of(row.uri), row.path) << row.uri;
}

TEST(Origin, DevServerCountsOnlyInDevelopmentBuilds) {
  EXPECT_TRUE(is_app_uri(kAppLoginPage, false));
  EXPECT_TRUE(is_app_uri(kAppLoginPage, true));
  EXPECT_FALSE(is_app_uri("http://127.0.0.1:1420/", false));
  EXPECT_TRUE(is_app_uri("http://127.0.0.1:1420/", true));
  EXPECT_FALSE(is_app_uri("http://127.0.0.1:1421/", true));
  EXPECT_FALSE(is_app_uri("http://localhost:1420/", true));
  EXPECT_FALSE(is_app_uri("https://vantr.localhost/", true));
  EXPECT_FALSE(is_app_uri("vantr://other/", true));
}

// What a route leads to, as a test writes it: the row's target, or the rejection's text.
struct Routed {
  // Empty means the route was rejected, and then rejected holds the text; when a target is set,
  // that text is empty.
  std::optional<CommandTarget> target;
  std::string rejected;
  // Compares both members, so one EXPECT_EQ checks the target and the exact rejection text.
  bool operator==(const Routed&) const = default;
};

// Keeps only the row's target, so a test can write its expected route without having a table row
// at hand.
Routed routed(const Result<const CommandRow*>& route) {
  if (!route) return {std::nullopt, route.error()};
  return {(*route)->target, ""};
}

// GoogleTest prints a failed comparison through this operator; without it the message would show
// the raw bytes of Routed.
std::ostream& operator<<(std::ostream& out, const Routed& r) {
  if (r.target) return out << "target " << target_name(*r.target);
  return out << "rejected \"" << r.rejected << "\"";
}

Routed to(CommandTarget target) {
  return {target, ""};
}
// The text for a name the policy denies, while unknown() below gives the text for a name that
// leads to no command. Both leave the target empty, so the tests tell the two outcomes apart by
// these strings alone.
Routed refused(std::string_view name) {
  return {std::nullopt, "Command " + std::string(name) + " not allowed by ACL"};
}
Routed unknown(std::string_view name) {
  return {std::nullopt, "Command " + std::string(name) + " not found"};
}

// The caller that is granted everything: window label "main", a page of the application, and a
// build that is not a development one. The other callers in these tests differ from it in a label,
// a page or the flag.
const Caller kApplicationPage{"main", kAppPage, false};

// The rows also fix which answer wins. A plain unknown name is "not found" even from a foreign
// page, but a plugin name outside the grant is "not allowed" even from the application's own page.
// The granted reveal_item_in_dir shows both: "not found" for the application page, "not allowed"
// for another window.
TEST(CommandRoute, NamesAndCallersGoWhereTheTableSays) {
  const Caller other_window{"other", kAppPage, false};
  const Caller other_platform_page{"main", kOtherPlatformPage, false};
  const Caller foreign_page{"main", "https://example.com/", false};
  // Has the same window and address as dev_page_in_release and differs only in the flag. The
  // opener and keyring rows with these two therefore show that the build alone decides whether the
  // development server's page is let in.
  const Caller dev_page{"main", "http://127.0.0.1:1420/", true};
  const Caller dev_page_in_release{"main", "http://127.0.0.1:1420/", false};
  struct {
    const char* name;
    Caller caller;
    Routed routed;
  } const cases[] = {
      // One of each target from the application page.
      {"login_init", kApplicationPage, to(CommandTarget::kService)},
      {"login_get_launch_state", kApplicationPage, to(CommandTarget::kService)},
      {"window_minimize", kApplicationPage, to(CommandTarget::kWindow)},
      {"window_close", kApplicationPage, to(CommandTarget::kWindow)},
      {"window_start_dragging", kApplicationPage, to(CommandTarget::kWindow)},
      {"keyring_load_vault_key", kApplicationPage, to(CommandTarget::kKeyring)},
      {"plugin:opener|open_url", kApplicationPage, to(CommandTarget::kOpener)},
      {"plugin:opener|open_url", {"main", kAppLoginPage, false}, to(CommandTarget::kOpener)},
      {"plugin:opener|open_url", dev_page, to(CommandTarget::kOpener)},
      {"keyring_forget_vault_key", dev_page, to(CommandTarget::kKeyring)},
      // Unknown names, also near misses of the table's.
      {"no_such_command", kApplicationPage, unknown("no_such_command")},
      {"", kApplicationPage, unknown("")},
      {"keyring_load_password", kApplicationPage, unknown("keyring_load_password")},
      {"KEYRING_LOAD_VAULT_KEY", kApplicationPage, unknown("KEYRING_LOAD_VAULT_KEY")},
      {"window_close ", kApplicationPage, unknown("window_close ")},
      {"no_such_command", foreign_page, unknown("no_such_command")},
      // Granted but not offered by this host; refused to anyone else.
      {"plugin:opener|reveal_item_in_dir", kApplicationPage,
       unknown("plugin:opener|reveal_item_in_dir")},
      {"plugin:opener|reveal_item_in_dir", other_window,
       refused("plugin:opener|reveal_item_in_dir")},
      // Facilities outside the grant, the host's own window operations among them.
      {"plugin:window|minimize", kApplicationPage, refused("plugin:window|minimize")},
      {"plugin:window|close", kApplicationPage, refused("plugin:window|close")},
      {"plugin:window|start_dragging", kApplicationPage, refused("plugin:window|start_dragging")},
      {"plugin:opener|open_path", kApplicationPage, refused("plugin:opener|open_path")},
      {"plugin:shell|execute", kApplicationPage, refused("plugin:shell|execute")},
      {"plugin:opener|OPEN_URL", kApplicationPage, refused("plugin:opener|OPEN_URL")},
      // Wrong window, wrong origin.
      {"plugin:opener|open_url", other_window, refused("plugin:opener|open_url")},
      {"plugin:opener|open_url", foreign_page, refused("plugin:opener|open_url")},
      {"plugin:opener|open_url", other_platform_page, refused("plugin:opener|open_url")},
      {"keyring_load_vault_key", other_platform_page, refused("keyring_load_vault_key")},
      {"plugin:opener|open_url", {"main", "about:blank", false}, refused("plugin:opener|open_url")},
      {"plugin:opener|open_url", dev_page_in_release, refused("plugin:opener|open_url")},
      {"keyring_create_vault_key", other_window, refused("keyring_create_vault_key")},
      {"keyring_create_vault_key", foreign_page, refused("keyring_create_vault_key")},
      {"keyring_create_vault_key", {"main", "", false}, refused("keyring_create_vault_key")},
      {"keyring_create_vault_key", dev_page_in_release, refused("keyring_create_vault_key")},
      // The program's own commands are not subject to the policy.
      {"window_minimize", {"other", "https://example.com/", false}, to(CommandTarget::kWindow)},
      {"login_init", foreign_page, to(CommandTarget::kService)},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(routed(route_command(row.name, row.caller)), row.routed)
        << row.name << " from " << row.caller.window_label << " " << row.caller.page_uri;
  }
}

// Every row of the table is reached by its name, and callers other than the application
// page never reach the keyring or the opener. Those two expectations are fixed by the
// name's family, not read from the row, so a keyring or opener row left open to any page
// is routed wrongly here. A service or window command may be either: one kept for the
// application's own page says so in its row, and is routed by that rule.
TEST(CommandRoute, EveryRowIsRoutedAsItsFamilyRequires) {
  struct Family {
    std::string_view prefix;
    CommandTarget target;
    bool app_page_only;  // false: the row's caller rule decides
  };
  // No prefix here begins another, so a name matches at most one family and the order of the rows
  // does not matter. Keep that when adding one, because the search below runs to the end and the
  // last match would win.
  const Family families[] = {
      {"login_", CommandTarget::kService, false},
      {"window_", CommandTarget::kWindow, false},
      {"keyring_", CommandTarget::kKeyring, true},
      {"plugin:opener|", CommandTarget::kOpener, true},
  };
  // The first caller has the wrong window label on a good page; the other three have the right
  // label on a wrong page. Each must be enough for a refusal by itself.
  const Caller callers[] = {
      {"other", kAppPage, false},
      {"main", "https://example.com/", false},
      {"main", kOtherPlatformPage, false},
      {"main", "about:blank", false},
  };
  // Walks the table itself, so a new command of a known family is checked without an edit here.
  for (const CommandRow& command : command_table()) {
    SCOPED_TRACE(command.name);
    const Family* family = nullptr;
    for (const Family& candidate : families) {
      if (command.name.starts_with(candidate.prefix)) family = &candidate;
    }
    // Has to be an ASSERT because family is dereferenced next. A command with a new prefix stops
    // the test here until its family is added above.
    ASSERT_NE(family, nullptr) << "a command of no known family";
    EXPECT_EQ(routed(route_command(command.name, kApplicationPage)), to(family->target));
    for (const Caller& caller : callers) {
      const bool any_page = !family->app_page_only && command.caller == CallerRule::kAnyPage;
      const Routed expected = any_page ? to(family->target) : refused(command.name);
      EXPECT_EQ(routed(route_command(command.name, caller)), expected) << caller.page_uri;
    }
  }
}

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

using Open = Result<OpenUrlRequest>;

TEST(OpenerRequest, ScopeAndPrograms) {
  struct {
    // The rows use the raw-string delimiter j because some addresses contain a closing parenthesis
    // followed by a quote, as alert(1)" does, which would end a plain raw string early.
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
      {R"j({"url":"file:///etc/passwd"})j", Error{"Not allowed to open url file:///etc/passwd"}},
      {R"j({"url":"javascript:alert(1)"})j", Error{"Not allowed to open url javascript:alert(1)"}},
      {R"j({"url":"data:text/html,<script>x</script>"})j",
       Error{"Not allowed to open url data:text/html,<script>x</script>"}},
      {R"j({"url":"/home/user/.bashrc"})j", Error{"Not allowed to open url /home/user/.bashrc"}},
      {R"j({"url":"HTTPS://example.com"})j", Error{"Not allowed to open url HTTPS://example.com"}},
      {R"j({"url":"vantr://localhost/"})j", Error{"Not allowed to open url vantr://localhost/"}},
      {R"j({"url":""})j", Error{"Not allowed to open url "}},
      {R"j({"url":"https://example.com","with":"sh"})j",
       Error{"Not allowed to open url https://example.com with sh"}},
      {R"j({"url":"https://example.com","with":"/usr/bin/firefox"})j",
       Error{"Not allowed to open url https://example.com with /usr/bin/firefox"}},
      {R"j({"url":"https://example.com","with":"firefox --new-window"})j",
       Error{"Not allowed to open url https://example.com with firefox --new-window"}},
      {R"j({"url":"file:///x","with":"sh"})j", Error{"Not allowed to open url file:///x"}},
      {R"j({"url":"https://example.com","with":1})j",
       Error{"invalid opener arguments: with must be text"}},
      {R"j({"url":42})j", Error{"invalid opener arguments: url must be text"}},
      {R"j({})j", Error{"invalid opener arguments: url must be text"}},
      {R"j([1])j", Error{"invalid opener arguments: expected an object"}},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(decode_open_url(Json::parse(row.args)), row.expected) << row.args;
  }
}

// The opener's row describes its arguments for the page's test; the decoder is what reads
// them, so the two are held together here: each required member is needed, each member
// must be text, and an optional one may be null.
// A browser started by name on Windows gets the address as exactly one quoted argument:
// nothing in it can close the quotes, start another argument or escape a quote.
TEST(OpenerRequest, AddressIsOneArgumentOfACommandLine) {
  // Blanks, quotes, backslashes and control characters are percent-encoded, and then the whole is
  // put in quotes. The backslash matters because Windows programs commonly read a backslash before
  // a quote as a literal quote; \" therefore becomes %5C%22. Letters outside ASCII pass unchanged,
  // and an empty address still gives a pair of quotes, so the argument does not vanish.
  struct {
    const char* url;
    const char* argument;
  } const cases[] = {
      {"https://example.com/a?b=c#d", R"("https://example.com/a?b=c#d")"},
      {R"(https://example.com/" --load-extension=x ")",
       R"("https://example.com/%22%20--load-extension=x%20%22")"},
      {R"(https://example.com/\" x)", R"("https://example.com/%5C%22%20x")"},
      {"https://example.com/a\tb\nc\x7f", R"("https://example.com/a%09b%0Ac%7F")"},
      {"https://пример.рф/путь", "\"https://пример.рф/путь\""},
      {"", R"("")"},
  };
  for (const auto& row : cases) EXPECT_EQ(url_as_one_argument(row.url), row.argument) << row.url;
}

TEST(OpenerRequest, ReadsTheArgumentsItsRowDeclares) {
  const CommandRow* opener = nullptr;
  for (const CommandRow& command : command_table()) {
    if (command.target == CommandTarget::kOpener) opener = &command;
  }
  ASSERT_NE(opener, nullptr);
  ASSERT_TRUE(opener->arguments.has_value());
  // Filled with an acceptable value for each declared member, optional ones included, so that each
  // change made below is the only possible reason for a refusal.
  Json complete = Json::object();
  for (const PayloadMember& member : *opener->arguments) {
    // The wrong value tried below is the number 7, which is a wrong type only as long as the
    // member is text.
    ASSERT_EQ(member.type, MemberType::kText) << member.name;
    // Every member other than url gets "firefox", a program the decoder allows. A new text member
    // with limits of its own would need its own value here.
    complete[std::string(member.name)] = member.name == "url" ? "https://example.com/" : "firefox";
  }
  // Without this the refusals below would prove nothing, since the decoder might be rejecting the
  // unchanged arguments.
  ASSERT_TRUE(decode_open_url(complete).has_value());
  for (const PayloadMember& member : *opener->arguments) {
    SCOPED_TRACE(member.name);
    // A fresh copy for each member, so changes do not add up from one member to the next. Within
    // one round the same key is set to 7, then to null, then removed.
    Json changed = complete;
    changed[std::string(member.name)] = 7;
    EXPECT_FALSE(decode_open_url(changed).has_value());
    changed[std::string(member.name)] = nullptr;
    // Null and absence must both agree with the row's required flag. For with, null decodes to no
    // program, so its row has to call it optional; for url, a missing value is refused, so its row
    // has to call it required.
    EXPECT_EQ(decode_open_url(changed).has_value(), !member.required);
    changed.erase(std::string(member.name));
    EXPECT_EQ(decode_open_url(changed).has_value(), !member.required);
  }
}

}  // namespace
}  // namespace tarnwick
