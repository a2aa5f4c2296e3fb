// The asset table: a read-only map from absolute path keys to Brotli-
// compressed file contents, fixed at build time. Every lookup decodes afresh
// into a buffer of its own; nothing is cached.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "trellis/assets/table_description.hpp"

namespace trellis::assets {

class AssetTable {
 public:
  // The description's spans must outlive the table (they normally point at
  // the executable's read-only data).
  explicit AssetTable(TableDescription description) noexcept : description_(description) {}

  // The entry whose key equals `key` byte for byte; one probe, no allocation.
  const AssetEntry* find(std::string_view key) const noexcept;

  // The decoded bytes of the entry with this key; nothing for an unknown key
  // or a stream that does not decode.
  std::optional<std::vector<std::uint8_t>> lookup(std::string_view key) const;

  std::span<const AssetEntry> entries() const noexcept { return description_.entries; }
  std::span<const HashSource> globalHashes() const noexcept { return description_.globalHashes; }
  // The page's own hash sources; empty when the page has none.
  std::span<const HashSource> pageHashes(std::string_view page) const noexcept;

 private:
  TableDescription description_;
};

}  // namespace trellis::assets
