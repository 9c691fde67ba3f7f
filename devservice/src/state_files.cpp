// JSON files in one directory, replaced atomically.
#include "state_files.h"

#include <fstream>
#include <sstream>

namespace tarnwick::devservice {

// Stores each JSON document as a file in one directory and reports failures as text, with an empty
// optional meaning success. prepare creates the directory and has to succeed before write can work
// in a new place. read gives nullopt both for a file it cannot open and for one that is not valid
// JSON.
std::optional<std::string> StateFiles::prepare() const {
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (ec) return "cannot create state directory " + dir_.string() + ": " + ec.message();
  return std::nullopt;
}

std::optional<nlohmann::json> StateFiles::read(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
  if (doc.is_discarded()) return std::nullopt;
  return doc;
}

std::optional<std::string> StateFiles::write(const std::string& name,
                                             const nlohmann::json& doc) const {
  const std::filesystem::path target = dir_ / name;
  // The temporary file sits beside the target, so the rename stays within one directory.
  const std::filesystem::path temp = dir_ / (name + ".tmp");
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return "cannot write " + temp.string();
    out << doc.dump(2) << '\n';
    // Flushing here brings out write errors, such as a full disk, before the old file is replaced.
    if (!out.flush()) return "cannot write " + temp.string();
  }
  std::error_code ec;
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return "cannot replace " + target.string() + ": " + ec.message();
  }
  return std::nullopt;
}

std::optional<std::string> StateFiles::remove(const std::string& name) const {
  std::error_code ec;
  // A file that does not exist is not an error, so removing twice succeeds.
  std::filesystem::remove(dir_ / name, ec);
  if (ec) return "cannot remove " + (dir_ / name).string() + ": " + ec.message();
  return std::nullopt;
}

}  // namespace tarnwick::devservice
