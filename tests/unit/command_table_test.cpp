// The command table: its rows hang together, and the copies that others read (the page's
// ui/ipc/command-table.json and the list in docs/ARCHITECTURE.md) say what the table says.
// Regenerate both with scripts/command-table after changing a row.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "login_api/commands.h"

namespace tarnwick {
namespace {

std::string read_source_file(const std::string& relative) {
  std::ifstream in(std::string(TARNWICK_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr std::string_view kRegenerate = "; run scripts/command-table to regenerate it";

TEST(CommandTable, HasNineteenDistinctBridgeCommands) {
  std::set<std::string_view> names;
  for (const CommandRow& command : command_table()) {
    EXPECT_TRUE(command.name.starts_with("login_")) << command.name;
    EXPECT_TRUE(names.insert(command.name).second) << command.name << " twice";
    EXPECT_EQ(find_command(command.name), &command);
  }
  EXPECT_EQ(names.size(), 19u);
  EXPECT_EQ(find_command("login_nothing"), nullptr);
  EXPECT_EQ(find_command("window_close"), nullptr);
}

TEST(CommandTable, EachRowCanDoWhatItDeclares) {
  std::set<const Endpoint*> endpoints;
  for (const CommandRow& command : command_table()) {
    SCOPED_TRACE(command.name);
    ASSERT_NE(command.run, nullptr);
    EXPECT_FALSE(command.answer.empty());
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
  // Every endpoint of the catalogue but the exit work's shutdown belongs to one command.
  EXPECT_EQ(endpoints.size(), 17u);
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
      EXPECT_TRUE(row["request"].is_null());
      EXPECT_TRUE(row["payload"].is_null());
    }
    if (row["name"] == "login_save_runtime_settings") {
      EXPECT_EQ(row["payload"],
                Json::parse(R"([{"name":"debugEnabled","type":"boolean","required":false},
          {"name":"closeAfterLaunch","type":"boolean","required":false}])"));
    }
  }
}

}  // namespace
}  // namespace tarnwick
