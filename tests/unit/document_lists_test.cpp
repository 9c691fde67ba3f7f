// Lists in the documents that name files of the tree: each file has its row, so a new one
// is described where a developer looks for it, and a list cannot fall behind the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kRoot(TARNWICK_SOURCE_DIR);

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text of `document` from the line `heading` to the next heading of its level or above.
std::string section(const std::string& document, const std::string& heading) {
  const auto begin = document.find("\n" + heading + "\n");
  if (begin == std::string::npos) return "";
  const std::string level = heading.substr(0, heading.find(' '));
  std::size_t end = begin + 1;
  for (;;) {
    end = document.find("\n#", end + 1);
    if (end == std::string::npos) break;
    const std::string marks = document.substr(end + 1, document.find(' ', end + 1) - end - 1);
    if (marks.size() <= level.size()) break;
  }
  return document.substr(begin, end == std::string::npos ? end : end - begin);
}

// The code spans in the first cells of a text's table rows: "| `a.ts`, `b.*` | …" gives
// a.ts and b.*.
std::set<std::string> first_cell_names(const std::string& text) {
  std::set<std::string> names;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("| ")) continue;
    const std::string cell = line.substr(2, line.find(" |", 1) - 2);
    for (std::size_t open = cell.find('`'); open != std::string::npos;) {
      const std::size_t close = cell.find('`', open + 1);
      if (close == std::string::npos) break;
      names.insert(cell.substr(open + 1, close - open - 1));
      open = cell.find('`', close + 1);
    }
  }
  return names;
}

// Whether `names` holds `file`: by its name, its name and a slash for a folder, or its stem
// and ".*" ("test_peer.*" for test_peer.h and test_peer.cpp).
bool named(const std::set<std::string>& names, const std::filesystem::directory_entry& file) {
  const std::string name = file.path().filename().string();
  if (file.is_directory()) return names.contains(name + "/");
  return names.contains(name) || names.contains(file.path().stem().string() + ".*");
}

// The entries of `folder` that `names` misses; `keep` picks the entries that need a row.
template <class Keep>
std::vector<std::string> missing_from(const std::set<std::string>& names,
                                      const std::filesystem::path& folder, Keep keep) {
  std::vector<std::string> missing;
  for (const auto& entry : std::filesystem::directory_iterator(kRoot / folder)) {
    if (keep(entry) && !named(names, entry)) missing.push_back(entry.path().filename().string());
  }
  return missing;
}

bool ends_with(const std::filesystem::directory_entry& entry, std::string_view tail) {
  return entry.path().filename().string().ends_with(tail);
}

TEST(TestsReadme, NamesEveryHelperOfThePageTests) {
  const std::set<std::string> names = first_cell_names(
      section(read_file(kRoot / "tests/README.md"), "## The page's suites (`ui/`)"));
  ASSERT_FALSE(names.empty()) << "tests/README.md has no table under \"The page's suites (`ui/`)\"";
  // Everything there but the tests themselves.
  const auto missing = missing_from(names, "ui/tests", [](const auto& entry) {
    return !ends_with(entry, ".test.ts") && !ends_with(entry, ".test.tsx");
  });
  EXPECT_TRUE(missing.empty()) << "page test helpers without a row in tests/README.md: "
                               << testing::PrintToString(missing);
}

TEST(TestsReadme, NamesEveryFileOfTheHarness) {
  const std::set<std::string> names = first_cell_names(
      section(read_file(kRoot / "tests/README.md"), "## The harness (`harness/`)"));
  ASSERT_FALSE(names.empty()) << "tests/README.md has no table under \"The harness (`harness/`)\"";
  const auto missing = missing_from(names, "tests/harness", [](const auto& entry) {
    return entry.path().filename() != "CMakeLists.txt";
  });
  EXPECT_TRUE(missing.empty()) << "harness files without a row in tests/README.md: "
                               << testing::PrintToString(missing);
}

TEST(Reliability, DescribesEveryFuzzTarget) {
  const std::set<std::string> names = first_cell_names(
      section(read_file(kRoot / "docs/RELIABILITY.md"), "## Garbage from the page"));
  ASSERT_FALSE(names.empty()) << "docs/RELIABILITY.md has no table under \"Garbage from the page\"";
  std::vector<std::string> missing;
  for (const auto& entry : std::filesystem::directory_iterator(kRoot / "tests/fuzz")) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with("_fuzz.cpp")) continue;
    const std::string target = name.substr(0, name.size() - std::string_view("_fuzz.cpp").size());
    if (!names.contains(target)) missing.push_back(target);
  }
  EXPECT_TRUE(missing.empty()) << "fuzz targets without a row in docs/RELIABILITY.md: "
                               << testing::PrintToString(missing);
}

}  // namespace
