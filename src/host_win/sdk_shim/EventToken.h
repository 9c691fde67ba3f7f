// WebView2.h includes <EventToken.h>, which mingw-w64 spells in lower case: this folder is
// on the include path of the web view host only.
#pragma once

#include <eventtoken.h>
