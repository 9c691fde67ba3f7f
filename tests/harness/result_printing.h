// GoogleTest prints a Result as its value or its error text, so a failed comparison of two
// results says what each held.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "core/result.h"

namespace tarnwick {

inline void PrintTo(const Error& error, std::ostream* out) {
  *out << "Error{" << ::testing::PrintToString(error.text) << "}";
}

template <class T>
void PrintTo(const Result<T>& result, std::ostream* out) {
  if (result) {
    *out << ::testing::PrintToString(*result);
  } else {
    PrintTo(Error{result.error()}, out);
  }
}

}  // namespace tarnwick
