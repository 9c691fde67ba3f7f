// The tree's own files, for the tests that hold the documents and the generated copies to
// the code: a file's text, a section of a Markdown document, the names a table's first
// column gives.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick::testing {

// The root of the source tree these tests were built from.
std::filesystem::path source_root();

// The text of `relative`, a path below the source tree's root; empty where it cannot be read.
std::string read_source_file(const std::filesystem::path& relative);

// The text of `document` from the line `heading` ("## Title") to the next heading of its
// level or above; lines inside fenced code blocks are no headings. Empty where no line is
// `heading`.
std::string section(const std::string& document, const std::string& heading);

// The code spans in the first cell of each table row of `text`, in order:
// "| `a.ts`, `b.*` | `c` |" gives a.ts and b.*.
std::vector<std::string> first_cell_code_spans(const std::string& text);

}  // namespace tarnwick::testing
