// The one result type of every command: a JSON value (kept as compact JSON text,
// so pass-through answers never need a tree) or an error text shown to the page.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace tarnwick {

class Outcome {
 public:
  // `json_text` must be one complete JSON document.
  static Outcome value(std::string json_text) { return Outcome(true, std::move(json_text)); }
  static Outcome error(std::string message) { return Outcome(false, std::move(message)); }

  bool ok() const { return ok_; }
  // REQUIRES: ok(). The value as JSON text.
  const std::string& json() const { return text_; }
  // REQUIRES: !ok(). The error text, exactly as the page receives it.
  const std::string& error_text() const { return text_; }

  bool operator==(const Outcome&) const = default;

 private:
  Outcome(bool ok, std::string text) : ok_(ok), text_(std::move(text)) {}
  bool ok_;
  std::string text_;
};

// Receives a command's outcome exactly once. May be called on any thread.
using Reply = std::function<void(Outcome)>;

}  // namespace tarnwick
