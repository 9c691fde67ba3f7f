// See source_tree.h.
#include "source_tree.h"

#include <fstream>
#include <sstream>

namespace tarnwick::testing {

std::filesystem::path source_root() {
  return TARNWICK_SOURCE_DIR;
}

// A file that fails to open only sets the fail bit on `text`, so the result is an empty string,
// not an exception.
std::string read_source_file(const std::filesystem::path& relative) {
  std::ifstream in(source_root() / relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string section(const std::string& document, const std::string& heading) {
  // "## Title" gives "##": a later "###" line stays in the section, while a "##" or "#" line ends
  // it.
  const std::string level = heading.substr(0, heading.find(' '));
  std::istringstream lines(document);
  std::string found;
  bool inside = false;
  bool fenced = false;
  for (std::string line; std::getline(lines, line);) {
    // Toggled before the heading checks, so a "# note" line inside a fence neither starts nor ends
    // the section.
    if (line.starts_with("```")) fenced = !fenced;
    if (!inside) {
      inside = !fenced && line == heading;
    } else if (!fenced && line.starts_with('#')) {
      const std::string marks = line.substr(0, line.find(' '));
      // A line such as "#tag" leaves letters in `marks` and counts as text.
      if (marks.find_first_not_of('#') == std::string::npos && marks.size() <= level.size()) break;
    }
    if (inside) found += line + "\n";
  }
  return found;
}

std::vector<std::string> first_cell_code_spans(const std::string& text) {
  std::vector<std::string> spans;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("| ")) continue;
    // In "| `a` | `c` |" the separator is found at 5, so the three characters from 2 give "`a`".
    const std::string cell = line.substr(2, line.find(" |", 1) - 2);
    for (std::size_t open = cell.find('`'); open != std::string::npos;) {
      const std::size_t close = cell.find('`', open + 1);
      if (close == std::string::npos) break;
      spans.push_back(cell.substr(open + 1, close - open - 1));
      open = cell.find('`', close + 1);
    }
  }
  return spans;
}

}  // namespace tarnwick::testing
