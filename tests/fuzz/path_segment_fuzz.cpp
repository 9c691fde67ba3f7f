// A uuid from the page, put into a service address as one path segment. Properties: the
// encoded text holds only unreserved characters and upper-case %XX escapes, decodes back to
// the input, and the address is the endpoint's prefix followed by that one segment.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_check.h"
#include "host_logic/file_lookup.h"
#include "login_api/rest_api.h"
#include "login_api/state.h"

namespace {

bool unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

bool upper_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

tarnwick::LoginApiState& shared_state() {
  static std::unique_ptr<tarnwick::LoginApiState> state = [] {
    auto made = tarnwick::make_login_api_state("http://127.0.0.1:9/api/", 1000);
    FUZZ_CHECK(made.has_value());
    return std::move(*made);
  }();
  return *state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  const std::string encoded = tarnwick::percent_encode_segment(raw);

  std::size_t escapes = 0;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%') {
      FUZZ_CHECK(i + 2 < encoded.size());
      FUZZ_CHECK(upper_hex(encoded[i + 1]) && upper_hex(encoded[i + 2]));
      ++escapes;
      i += 2;
    } else {
      FUZZ_CHECK(unreserved(encoded[i]));
    }
  }
  FUZZ_CHECK(encoded.size() == raw.size() + 2 * escapes);
  FUZZ_CHECK(tarnwick::percent_decode(encoded) == raw);

  for (const auto& endpoint :
       {tarnwick::endpoints::kProfilesByUuid, tarnwick::endpoints::kServerByUuid,
        tarnwick::endpoints::kServerSettings, tarnwick::endpoints::kSaveServerSettings}) {
    const tarnwick::HttpRequest request =
        tarnwick::make_request(shared_state(), endpoint, std::nullopt, raw);
    const std::string prefix = "http://127.0.0.1:9/api" + std::string(endpoint.path);
    FUZZ_CHECK(request.url == prefix + encoded);
    FUZZ_CHECK(request.method == endpoint.method);
  }
  return 0;
}
