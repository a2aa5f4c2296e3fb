/*
 * Decompresses a whole Brotli stream held in memory into a byte vector, returning nullopt on any
 * failure.
 */
#include "trellis/assets/brotli.hpp"

#include <algorithm>
#include <memory>

#include <brotli/decode.h>

namespace trellis::assets {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const noexcept { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

}  // namespace

std::optional<std::vector<std::uint8_t>> decodeBrotli(std::span<const std::uint8_t> stream) {
  const Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  // Output starts at the input size (at least 1) and doubles while the decoder wants room; a
  // 100-byte stream decoding to 350 bytes grows 100, 200, 400 and is cut to 350.
  std::vector<std::uint8_t> out(std::max<std::size_t>(stream.size(), 1));
  std::size_t availableIn = stream.size();
  const std::uint8_t* nextIn = stream.data();
  std::size_t produced = 0;
  for (;;) {
    std::size_t availableOut = out.size() - produced;
    // The write position is rebuilt from out.data() on every pass because a resize may have moved
    // the buffer.
    std::uint8_t* nextOut = out.data() + produced;
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
    produced = static_cast<std::size_t>(nextOut - out.data());
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the entry is not one stream.
        if (availableIn != 0) return std::nullopt;
        out.resize(produced);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        out.resize(out.size() * 2);
        break;
      default:  // corrupt, or truncated (needs more input than there is)
        // All input is given at once, so a request for more input can only mean a truncated
        // stream.
        return std::nullopt;
    }
  }
}

}  // namespace trellis::assets
