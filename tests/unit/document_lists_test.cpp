// Lists in the documents that name files of the tree: each file has its row, so a new one
// is described where a developer looks for it, and a list cannot fall behind the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "source_tree.h"

namespace {

using tarnwick::testing::first_cell_code_spans;
using tarnwick::testing::read_source_file;
using tarnwick::testing::section;

const std::filesystem::path kRoot = tarnwick::testing::source_root();

// The code spans in the first cells of a text's table rows: "| `a.ts`, `b.*` | …" gives
// a.ts and b.*.
std::set<std::string> first_cell_names(const std::string& text) {
  const std::vector<std::string> spans = first_cell_code_spans(text);
  return {spans.begin(), spans.end()};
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

// The sections the tests above read: a heading's text runs to the next heading of its level
// or above, and a shell comment in a code block is no heading.
TEST(DocumentSection, EndsAtAHeadingOfItsLevelOrAbove) {
  const std::string document =
      "# Title\n"
      "## First\n"
      "a\n"
      "```sh\n"
      "# a comment\n"
      "```\n"
      "### Inner\n"
      "b\n"
      "## Second\n"
      "c\n";
  const struct {
    const char* heading;
    const char* text;
  } cases[] = {
      {"## First", "## First\na\n```sh\n# a comment\n```\n### Inner\nb\n"},
      {"### Inner", "### Inner\nb\n"},
      {"## Second", "## Second\nc\n"},
      {"# a comment", ""},
      {"## Third", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(section(document, c.heading), c.text) << c.heading;
}

TEST(TestsReadme, NamesEveryHelperOfThePageTests) {
  const std::set<std::string> names = first_cell_names(
      section(read_source_file("tests/README.md"), "## The page's suites (`ui/`)"));
  ASSERT_FALSE(names.empty()) << "tests/README.md has no table under \"The page's suites (`ui/`)\"";
  // Everything there but the tests themselves.
  const auto missing = missing_from(names, "ui/tests", [](const auto& entry) {
    return !ends_with(entry, ".test.ts") && !ends_with(entry, ".test.tsx");
  });
  EXPECT_TRUE(missing.empty()) << "page test helpers without a row in tests/README.md: "
                               << testing::PrintToString(missing);
}

TEST(TestsReadme, NamesEveryFileOfTheHarness) {
  const std::set<std::string> names =
      first_cell_names(section(read_source_file("tests/README.md"), "## The harness (`harness/`)"));
  ASSERT_FALSE(names.empty()) << "tests/README.md has no table under \"The harness (`harness/`)\"";
  const auto missing = missing_from(names, "tests/harness", [](const auto& entry) {
    return entry.path().filename() != "CMakeLists.txt";
  });
  EXPECT_TRUE(missing.empty()) << "harness files without a row in tests/README.md: "
                               << testing::PrintToString(missing);
}

TEST(Reliability, DescribesEveryFuzzTarget) {
  const std::set<std::string> names = first_cell_names(
      section(read_source_file("docs/RELIABILITY.md"), "## Garbage from the page"));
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
