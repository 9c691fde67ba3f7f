// Every file that shows the launcher's version outside the program shows the CMake
// project's (app_version.h, generated from it): the page's package and its lock file, the
// newest release of the metainfo and of the Debian changelog, the man page and the
// package name in the README. Raise the version in CMakeLists.txt and these follow.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "app_version.h"
#include "source_tree.h"

namespace {

using tarnwick::testing::read_source_file;

// The versions `pattern`'s first group finds in `text`: the first match only, or all.
std::vector<std::string> versions_in(const std::string& text, const std::string& pattern,
                                     bool first_only) {
  std::vector<std::string> found;
  const std::regex expression(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), expression);
       it != std::sregex_iterator(); ++it) {
    found.push_back((*it)[1].str());
    if (first_only) break;
  }
  return found;
}

TEST(Version, EveryFileThatShowsItShowsTheProjects) {
  const struct {
    std::string file;
    std::string pattern;
    bool first_only;  // the newest entry; older releases keep their own
  } cases[] = {
      {"ui/package.json", R"re(\n  "version": "([^"]*)")re", false},
      // The lock file's own entry and its root package's, before any dependency's.
      {"ui/package-lock.json", R"re("version": "([^"]*)")re", true},
      {"ui/package-lock.json", R"re("packages": \{\s*"": \{[^}]*?"version": "([^"]*)")re", true},
      {"data/com.tarnwick.Launcher.metainfo.xml", R"re(<release version="([^"]*)")re", true},
      {"data/debian/changelog", R"re(^tarnwick-launcher \(([^)]*)\))re", true},
      {"data/tarnwick-launcher.1", R"re(\.TH [^\n]*"TarnwickLauncher ([^"]*)")re", false},
      {"README.md", R"re(tarnwick-launcher_([^_]*)_amd64\.deb)re", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = read_source_file(c.file);
    ASSERT_FALSE(text.empty()) << "cannot read " << c.file;
    const auto found = versions_in(text, c.pattern, c.first_only);
    ASSERT_FALSE(found.empty()) << c.file << " shows no version where " << c.pattern << " looks";
    for (const std::string& version : found) {
      EXPECT_EQ(version, tarnwick::app_version::kText)
          << c.file << " shows another version than CMakeLists.txt's project()";
    }
  }
}

}  // namespace
