// Request journal with password redaction.
#include "request_journal.h"

#include <algorithm>
#include <cctype>

namespace tarnwick::devservice {
namespace {

// Keeps a bounded list of requests whose JSON bodies are redacted before they are stored. record
// parses and redacts a body on its own copy, then takes the lock only to number and append the
// entry; entries and clear use the same lock.
bool names_a_password(std::string key) {
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return key.find("password") != std::string::npos;
}

}  // namespace

nlohmann::json redact_passwords(const nlohmann::json& value) {
  if (value.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, member] : value.items()) {
      // The whole value is replaced, even an object or array, so nothing nested under such a name
      // survives.
      out[key] = names_a_password(key) ? nlohmann::json(kRedacted) : redact_passwords(member);
    }
    return out;
  }
  if (value.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& element : value) out.push_back(redact_passwords(element));
    return out;
  }
  return value;
}

void RequestJournal::record(const std::string& method, const std::string& path,
                            const std::string& body) {
  nlohmann::json parsed = nullptr;
  if (!body.empty()) {
    parsed = nlohmann::json::parse(body, nullptr, false);
    parsed = parsed.is_discarded() ? nlohmann::json(nullptr) : redact_passwords(parsed);
  }
  std::lock_guard lock(mutex_);
  entries_.push_back({{"seq", next_seq_++}, {"method", method}, {"path", path}, {"body", parsed}});
  // Drops the oldest entry once over capacity. Numbers are not reused, so with a capacity of 2000
  // the 2001st request leaves seq 2 to 2001.
  if (entries_.size() > capacity_) entries_.erase(entries_.begin());
}

nlohmann::json RequestJournal::entries() const {
  std::lock_guard lock(mutex_);
  return nlohmann::json(entries_);
}

void RequestJournal::clear() {
  std::lock_guard lock(mutex_);
  // The counter keeps running, so entries recorded later continue the old numbering.
  entries_.clear();
}

}  // namespace tarnwick::devservice
