// Brotli decoding of embedded files.
#include "host_logic/embedded_asset.h"

#include <brotli/decode.h>

namespace tarnwick {

std::optional<std::string> decompress_asset(const EmbeddedAsset& asset) {
  std::string out(asset.size, '\0');
  // Goes in as the buffer's capacity and comes out as the bytes written. Longer data fails to
  // decode; shorter data is caught by the size comparison.
  std::size_t decoded_size = out.size();
  auto* target = reinterpret_cast<std::uint8_t*>(out.data());
  if (BrotliDecoderDecompress(asset.compressed_size, asset.compressed, &decoded_size, target) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      decoded_size != asset.size) {
    return std::nullopt;
  }
  return out;
}

}  // namespace tarnwick
