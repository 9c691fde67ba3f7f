// UTF-8 inside the program, UTF-16 at the edge of Windows: every text handed to a wide (W)
// API, or taken from one, crosses here. Windows only.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// `utf8` as UTF-16; an ill-formed sequence becomes U+FFFD.
std::wstring to_wide(std::string_view utf8);

// `wide` as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view wide);

// The system's description of a Win32 error code in UTF-8, without the trailing line
// break, or "error <code>" when the system has none.
std::string system_error_text(unsigned long code);

}  // namespace tarnwick
