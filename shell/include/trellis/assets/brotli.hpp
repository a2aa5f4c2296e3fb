// Decoding of one complete Brotli stream (RFC 7932).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace trellis::assets {

// The decoded bytes, or nothing when the stream is corrupt, truncated or
// followed by stray bytes. The output buffer starts at the stream's own size
// and grows as needed.
std::optional<std::vector<std::uint8_t>> decodeBrotli(std::span<const std::uint8_t> stream);

}  // namespace trellis::assets
