// The service's files in its state directory: the signed-in session, per-user per-sector
// settings and the runtime settings, each one small JSON document. Writes go to a temporary
// file first and are renamed into place, so a crash never leaves half a document.
// Not thread-safe: the service calls it under its own lock.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tarnwick::devservice {

inline constexpr const char* kSessionFile = "session.json";
inline constexpr const char* kServerSettingsFile = "server-settings.json";
inline constexpr const char* kRuntimeSettingsFile = "runtime-settings.json";

class StateFiles {
 public:
  explicit StateFiles(std::filesystem::path dir) : dir_(std::move(dir)) {}

  const std::filesystem::path& dir() const { return dir_; }

  // Creates the directory; returns an error text on failure.
  std::optional<std::string> prepare() const;

  // The file's document, or nullopt when it is missing or unreadable as JSON.
  std::optional<nlohmann::json> read(const std::string& name) const;
  // Replaces the file's document; returns an error text on failure, the old file untouched.
  std::optional<std::string> write(const std::string& name, const nlohmann::json& doc) const;
  // Deletes the file; a missing file is no error. Returns an error text on failure.
  std::optional<std::string> remove(const std::string& name) const;

 private:
  std::filesystem::path dir_;
};

}  // namespace tarnwick::devservice
