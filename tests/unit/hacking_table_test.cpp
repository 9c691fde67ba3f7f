// HACKING.md's table of every script and command names each script of scripts/, so a new
// script is described where a developer looks for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The programs a table's first column names: of each row's first cell, every code span's
// first word, without a leading `bash`. "`scripts/bench [part…]`" names scripts/bench and
// nothing else, so a row of scripts/bench-table does not stand for scripts/bench.
std::set<std::string> first_column_programs(const std::string& table) {
  std::set<std::string> programs;
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("| ")) continue;
    const std::string cell = line.substr(2, line.find(" |", 1) - 2);
    for (std::size_t open = cell.find('`'); open != std::string::npos;) {
      const std::size_t close = cell.find('`', open + 1);
      if (close == std::string::npos) break;
      std::istringstream words(cell.substr(open + 1, close - open - 1));
      std::string word;
      words >> word;
      if (word == "bash") words >> word;
      if (!word.empty()) programs.insert(word);
      open = cell.find('`', close + 1);
    }
  }
  return programs;
}

TEST(HackingTable, NamesEveryScriptInAFirstColumn) {
  const std::filesystem::path root(TARNWICK_SOURCE_DIR);
  const std::string doc = read_file(root / "HACKING.md");
  const auto begin = doc.find("\n## Every script and command\n");
  ASSERT_NE(begin, std::string::npos) << "HACKING.md has no section \"Every script and command\"";
  const auto end = doc.find("\n## ", begin + 1);
  const std::set<std::string> named =
      first_column_programs(doc.substr(begin, end == std::string::npos ? end : end - begin));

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
