// HACKING.md's table of every script and command names each script of scripts/, so a new
// script is described where a developer looks for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "source_tree.h"

namespace {

// The programs a table's first column names: of each row's first cell, every code span's
// first word, without a leading `bash`. "`scripts/bench [part…]`" names scripts/bench and
// nothing else, so a row of scripts/bench-table does not stand for scripts/bench.
std::set<std::string> first_column_programs(const std::string& table) {
  std::set<std::string> programs;
  for (const std::string& span : tarnwick::testing::first_cell_code_spans(table)) {
    std::istringstream words(span);
    std::string word;
    words >> word;
    if (word == "bash") words >> word;
    if (!word.empty()) programs.insert(word);
  }
  return programs;
}

TEST(HackingTable, NamesEveryScriptInAFirstColumn) {
  const std::filesystem::path root = tarnwick::testing::source_root();
  const std::string table = tarnwick::testing::section(
      tarnwick::testing::read_source_file("HACKING.md"), "## Every script and command");
  ASSERT_FALSE(table.empty()) << "HACKING.md has no section \"Every script and command\"";
  const std::set<std::string> named = first_column_programs(table);

  std::vector<std::string> missing;
  for (const auto& entry : std::filesystem::directory_iterator(root / "scripts")) {
    const std::string name = "scripts/" + entry.path().filename().string();
    if (!named.contains(name)) missing.push_back(name);
  }
  EXPECT_TRUE(missing.empty()) << "scripts without a row in HACKING.md's table: "
                               << testing::PrintToString(missing);
}

// The reading above, on rows whose names share a beginning.
TEST(HackingTable, AFirstColumnNamesWholePrograms) {
  const std::string table =
      "| Command | What it does |\n"
      "|---|---|\n"
      "| `scripts/bench-table [--build DIR]` | the tables |\n"
      "| `bash scripts/test [--no-install]` | every test |\n"
      "| `cd ui && npm test`, `npm run static` | the page |\n"
      "| the figures | `scripts/fuzz` in the second column |\n";
  EXPECT_EQ(first_column_programs(table),
            (std::set<std::string>{"cd", "npm", "scripts/bench-table", "scripts/test"}));
}

}  // namespace
