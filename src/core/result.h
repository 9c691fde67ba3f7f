// A value, or the text of why there is none: what the native side's fallible functions
// return instead of throwing. The text is the one the caller shows or passes on, exactly.
// A function returns either its value or `Error{text}`; the caller tests the result and
// reads value() or error(). (Command answers are Outcome, core/outcome.h: JSON text, not
// a value.)
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tarnwick {

// The failing side of a Result.
struct Error {
  std::string text;
  bool operator==(const Error&) const = default;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : data_(std::in_place_index<1>, std::move(error)) {}

  bool has_value() const { return data_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  // REQUIRES: has_value().
  T& value() & { return std::get<0>(data_); }
  const T& value() const& { return std::get<0>(data_); }
  T&& value() && { return std::get<0>(std::move(data_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // REQUIRES: !has_value(). The text, exactly as it is shown or passed on.
  const std::string& error() const { return std::get<1>(data_).text; }

  bool operator==(const Result&) const = default;

 private:
  std::variant<T, Error> data_;
};

}  // namespace tarnwick
