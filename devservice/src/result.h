// A value or an error text: what the dev service's loaders and parsers return instead of
// throwing, so every failure reaches main() or the HTTP answer as plain text.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tarnwick::devservice {

template <class T>
class Result {
 public:
  static Result ok(T value) { return Result(std::in_place_index<0>, std::move(value)); }
  static Result fail(std::string error) { return Result(std::in_place_index<1>, std::move(error)); }

  bool has_value() const { return data_.index() == 0; }
  // REQUIRES: has_value().
  T& value() { return std::get<0>(data_); }
  const T& value() const { return std::get<0>(data_); }
  // REQUIRES: !has_value().
  const std::string& error() const { return std::get<1>(data_); }

 private:
  template <std::size_t I, class V>
  Result(std::in_place_index_t<I> index, V&& v) : data_(index, std::forward<V>(v)) {}
  std::variant<T, std::string> data_;
};

}  // namespace tarnwick::devservice
