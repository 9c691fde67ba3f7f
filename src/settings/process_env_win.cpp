// The process environment in UTF-8, read through the wide API: the narrow one would give
// the variables in the ANSI code page, every character outside it replaced by "?".
#include <cstdlib>

#include "core/wide_text.h"
#include "settings/settings.h"

namespace tarnwick {

std::optional<std::string> process_env(std::string_view name) {
  const wchar_t* value = _wgetenv(to_wide(name).c_str());
  if (value == nullptr) return std::nullopt;
  return to_utf8(value);
}

}  // namespace tarnwick
