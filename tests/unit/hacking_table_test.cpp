// HACKING.md's table of every script and command names each script of scripts/, so a new
// script is described where a developer looks for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string read_file(const std::filesystem::path& path) {
  // A file that can't be opened gives an empty string, which the test then reports as a missing
  // section.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(HackingTable, NamesEveryScriptInAFirstColumn) {
  const std::filesystem::path root(TARNWICK_SOURCE_DIR);
  const std::string doc = read_file(root / "HACKING.md");
  // The leading newline ties the heading to the start of a line.
  const auto begin = doc.find("\n## Every script and command\n");
  ASSERT_NE(begin, std::string::npos) << "HACKING.md has no section \"Every script and command\"";
  // Searching from `begin` itself would find this same heading again and leave an empty section.
  // If no later heading follows, the section runs to the end of the document.
  const auto end = doc.find("\n## ", begin + 1);
  const std::string table = doc.substr(begin, end == std::string::npos ? end : end - begin);

  std::vector<std::string> missing;
  for (const auto& entry : std::filesystem::directory_iterator(root / "scripts")) {
    const std::string name = entry.path().filename().string();
    // The match starts at a line's first cell, so a script mentioned only in another column still
    // counts as missing.
    if (table.find("\n| `scripts/" + name) == std::string::npos &&
        table.find("\n| `bash scripts/" + name) == std::string::npos) {
      missing.push_back(name);
    }
  }
  EXPECT_TRUE(missing.empty()) << "scripts without a row in HACKING.md's table: "
                               << testing::PrintToString(missing);
}

}  // namespace
