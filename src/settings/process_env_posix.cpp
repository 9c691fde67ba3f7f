// The process environment as the bytes the variables hold; see settings.h.
#include <cstdlib>

#include "settings/settings.h"

namespace tarnwick {

std::optional<std::string> process_env(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace tarnwick
