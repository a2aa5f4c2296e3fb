// The fixed description of an asset table, as the build writes it into the
// executable's read-only data: compressed entries, their perfect-hash index
// and the content-hash list.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "trellis/assets/perfect_hash.hpp"

namespace trellis::assets {

// One file: its absolute key ("/index.html") and its complete Brotli stream.
struct AssetEntry {
  std::string_view key;
  std::span<const std::uint8_t> brotli;
};

enum class HashKind { Script, Style };

// A content-security-policy hash source, "'sha256-<base64>'".
struct HashSource {
  HashKind kind;
  std::string_view source;
};

// The hash sources that apply to one HTML page only.
struct PageHashes {
  std::string_view page;
  std::span<const HashSource> hashes;
};

struct TableDescription {
  std::span<const AssetEntry> entries;
  PerfectHashIndex index;
  std::span<const HashSource> globalHashes;  // apply to every HTML asset
  std::span<const PageHashes> pageHashes;
};

}  // namespace trellis::assets
