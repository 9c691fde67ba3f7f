// The command table: its rows hang together, and the copies that others read (the page's
// ui/ipc/command-table.json and the list in docs/ARCHITECTURE.md) say what the table says.
// Regenerate both with scripts/command-table after changing a row.
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "source_tree.h"

namespace tarnwick {
namespace {

using testing::read_source_file;
using testing::section;

constexpr std::string_view kRegenerate = "; run scripts/command-table to regenerate it";

// Every row once under its name, which begins with its target's prefix (command_table.h
// says why); the keyring's key and the opener's programs are only for the application's
// own page, whatever else a row of another target allows.
TEST(CommandTable, HoldsEveryCommandOnceUnderItsTargetsPrefix) {
  std::set<std::string_view> names;
  for (const CommandRow& command : command_table()) {
    SCOPED_TRACE(command.name);
    EXPECT_TRUE(command.name.starts_with(name_prefix(command.target)))
        << "does not begin with " << name_prefix(command.target);
    EXPECT_GT(command.name.size(), name_prefix(command.target).size());
    EXPECT_TRUE(names.insert(command.name).second) << "twice";
    EXPECT_EQ(find_command(command.name), &command);
    EXPECT_EQ(is_service_command(command.name), command.target == CommandTarget::kService);
    if (command.target == CommandTarget::kKeyring || command.target == CommandTarget::kOpener) {
      EXPECT_EQ(command.caller, CallerRule::kAppPage);
    }
  }
  // No prefix is the start of another's, so a name says its target.
  const CommandTarget targets[] = {CommandTarget::kService, CommandTarget::kWindow,
                                   CommandTarget::kKeyring, CommandTarget::kOpener};
  for (const CommandTarget a : targets) {
    for (const CommandTarget b : targets) {
      if (a == b) continue;
      EXPECT_FALSE(name_prefix(a).starts_with(name_prefix(b))) << target_name(a);
    }
  }
  EXPECT_EQ(find_command("login_nothing"), nullptr);
  EXPECT_EQ(find_command("window_close "), nullptr);
}

TEST(CommandTable, EachRowCanDoWhatItDeclares) {
  std::set<const Endpoint*> endpoints;
  for (const CommandRow& command : command_table()) {
    SCOPED_TRACE(command.name);
    EXPECT_FALSE(command.answer.empty());
    // Only the opener reads the argument object itself.
    EXPECT_EQ(command.arguments.has_value(), command.target == CommandTarget::kOpener);
    if (command.target != CommandTarget::kService) {
      // The host carries it out: nothing of the dispatcher's is set.
      EXPECT_EQ(command.run, nullptr);
      EXPECT_EQ(command.endpoint, nullptr);
      EXPECT_FALSE(command.payload.has_value());
      continue;
    }
    ASSERT_NE(command.run, nullptr);
    if (command.endpoint != nullptr) {
      EXPECT_TRUE(endpoints.insert(command.endpoint).second) << "endpoint used twice";
    }
    // The shared request runner needs a request and a way to shape its answer.
    if (command.run == run_request) {
      EXPECT_NE(command.endpoint, nullptr);
      EXPECT_NE(command.shape_answer, nullptr);
    }
    // A uuid path segment is a required text member of the command's own payload, and
    // only an endpoint whose path is a prefix takes one.
    if (command.path_member != nullptr) {
      ASSERT_TRUE(command.payload.has_value());
      bool found = false;
      for (const PayloadMember& member : *command.payload) {
        found = found || member.name == command.path_member->name;
      }
      EXPECT_TRUE(found);
      EXPECT_TRUE(command.path_member->required);
      EXPECT_EQ(command.path_member->type, MemberType::kText);
      EXPECT_TRUE(command.endpoint->path.ends_with("/"));
    } else if (command.endpoint != nullptr) {
      EXPECT_FALSE(command.endpoint->path.ends_with("/"));
    }
    // A body is made from the payload.
    if (command.body != nullptr) {
      EXPECT_TRUE(command.payload.has_value());
    }
  }
  // The exit work's shutdown is no command's: the page cannot shut the service down.
  EXPECT_EQ(endpoints.count(&endpoints::kShutdown), 0u);
}

TEST(CommandTable, ThePagesCopyIsTheTable) {
  EXPECT_EQ(read_source_file("ui/ipc/command-table.json"), describe_command_table_json())
      << "ui/ipc/command-table.json differs from the command table" << kRegenerate;
}

TEST(CommandTable, TheArchitectureDocumentListsTheTable) {
  const std::string doc = read_source_file("docs/ARCHITECTURE.md");
  constexpr std::string_view kBegin = "<!-- command-table: begin -->\n";
  constexpr std::string_view kEnd = "<!-- command-table: end -->";
  const auto begin = doc.find(kBegin);
  const auto end = doc.find(kEnd);
  ASSERT_NE(begin, std::string::npos) << "docs/ARCHITECTURE.md has no command-table markers";
  ASSERT_NE(end, std::string::npos);
  const std::string listed = doc.substr(begin + kBegin.size(), end - begin - kBegin.size());
  EXPECT_EQ(listed, describe_command_table_markdown())
      << "docs/ARCHITECTURE.md lists other commands than the table" << kRegenerate;
}

// The README's table for community administrators is what their service must answer:
// every request a command sends, and the exit work's shutdown, with its method and path.
TEST(CommandTable, TheAdministratorsTableNamesEveryRequest) {
  const std::string administrators =
      section(read_source_file("README.md"), "### For community administrators");
  ASSERT_FALSE(administrators.empty()) << "README.md has no section for community administrators";
  std::vector<std::string> lines;
  std::istringstream section_lines(administrators);
  for (std::string line; std::getline(section_lines, line);) {
    if (line.starts_with("| ")) lines.push_back(line);
  }
  std::vector<std::pair<std::string, std::string>> requests = {
      {method_name(endpoints::kShutdown.method), std::string(endpoints::kShutdown.path)}};
  for (const Json& row : Json::parse(describe_command_table_json())) {
    if (row["request"].is_null()) continue;
    requests.emplace_back(row["request"]["method"], row["request"]["path"]);
  }
  for (const auto& [method, path] : requests) {
    bool listed = false;
    for (const std::string& line : lines) {
      const auto methods_end = line.find(" | ", 2);
      if (methods_end == std::string::npos) continue;
      const std::string methods = line.substr(2, methods_end - 2);
      const std::string rest = line.substr(methods_end + 3);
      const std::string paths = rest.substr(0, rest.find(" | "));
      listed = listed || (methods.find(method) != std::string::npos &&
                          paths.find("`" + path + "`") != std::string::npos);
    }
    EXPECT_TRUE(listed) << method << " " << path
                        << " is missing from README.md's table for community administrators";
  }
}

TEST(CommandTable, DescriptionShowsRequestPayloadAndSegment) {
  const Json table = Json::parse(describe_command_table_json());
  ASSERT_EQ(table.size(), command_table().size());
  for (const Json& row : table) {
    if (row["name"] == "login_save_server_settings") {
      EXPECT_EQ(row["request"], Json::parse(R"({"method":"POST",
          "path":"/servers/settings/by-uuid/{serverUuid}","label":"saveServerSettings"})"));
      EXPECT_EQ(row["payload"], Json::parse(R"([{"name":"serverUuid","type":"text","required":true},
          {"name":"settings","type":"any","required":true}])"));
    }
    if (row["name"] == "login_init") {
      EXPECT_EQ(row["target"], target_name(CommandTarget::kService));
      EXPECT_EQ(row["caller"], "any");
      EXPECT_TRUE(row["request"].is_null());
      EXPECT_TRUE(row["payload"].is_null());
    }
    if (row["name"] == "window_close") {
      EXPECT_EQ(row["target"], "window");
      EXPECT_EQ(row["caller"], "any");
      EXPECT_TRUE(row["payload"].is_null());
    }
    if (row["name"] == "keyring_load_vault_key") {
      EXPECT_EQ(row["target"], "keyring");
      EXPECT_EQ(row["caller"], "app");
    }
    if (row["target"] == "opener") {
      EXPECT_EQ(row["caller"], "app");
      EXPECT_TRUE(row["payload"].is_null());
      EXPECT_EQ(row["arguments"], Json::parse(R"([{"name":"url","type":"text","required":true},
          {"name":"with","type":"text","required":false}])"));
    }
    if (row["name"] == "login_save_runtime_settings") {
      EXPECT_EQ(row["payload"],
                Json::parse(R"([{"name":"debugEnabled","type":"boolean","required":false},
          {"name":"closeAfterLaunch","type":"boolean","required":false}])"));
    }
  }
}

// A Markdown cell ends at a "|", so a name holding one is escaped: every line of the list
// has the same number of cells.
TEST(CommandTable, TheMarkdownListKeepsItsColumns) {
  const std::string text = describe_command_table_markdown();
  std::istringstream lines(text);
  std::size_t rows = 0;
  for (std::string line; std::getline(lines, line); ++rows) {
    std::size_t cells = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '|' && (i == 0 || line[i - 1] != '\\')) ++cells;
    }
    EXPECT_EQ(cells, 7u) << line;
  }
  EXPECT_EQ(rows, command_table().size() + 2);
}

// The injected link-click script sends the opener's command itself; it must be the row's.
TEST(CommandTable, TheLinkClickScriptSendsTheOpenersRow) {
  const std::string script = read_source_file("src/host_gtk/link_click.js");
  ASSERT_FALSE(script.empty());
  for (const CommandRow& command : command_table()) {
    if (command.target != CommandTarget::kOpener) continue;
    EXPECT_NE(script.find(".invoke(\"" + std::string(command.name) + "\""), std::string::npos)
        << "src/host_gtk/link_click.js does not send " << command.name;
  }
}

}  // namespace
}  // namespace tarnwick
