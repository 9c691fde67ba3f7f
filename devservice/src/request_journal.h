// What the service has been asked, in order: method, path and JSON body with every
// password member blanked. End-to-end tests read it to check which calls the launcher made.
// Thread-safe.
#pragma once

#include <cstddef>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tarnwick::devservice {

inline constexpr const char* kRedacted = "[redacted]";

// A copy of `value` in which every object member whose name contains "password" (any case)
// holds kRedacted instead of its value, at any depth.
nlohmann::json redact_passwords(const nlohmann::json& value);

class RequestJournal {
 public:
  explicit RequestJournal(std::size_t capacity = 2000) : capacity_(capacity) {}

  // Records one request. A body that is not JSON is recorded as null: it cannot be
  // redacted member by member, so none of it is kept.
  void record(const std::string& method, const std::string& path, const std::string& body);
  // Array of {seq, method, path, body}, oldest first.
  nlohmann::json entries() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  // State below is protected by mutex_.
  std::vector<nlohmann::json> entries_;
  std::size_t next_seq_ = 1;
  std::size_t capacity_;
};

}  // namespace tarnwick::devservice
