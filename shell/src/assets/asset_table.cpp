/*
 * Finds embedded assets through a perfect-hash index, returns their Brotli-decoded bytes, and
 * lists the hash sources recorded per page.
 */
#include "trellis/assets/asset_table.hpp"

#include "trellis/assets/brotli.hpp"

namespace trellis::assets {

const AssetEntry* AssetTable::find(std::string_view key) const noexcept {
  const std::uint32_t candidate = candidateEntry(description_.index, key);
  if (candidate >= description_.entries.size()) return nullptr;
  const AssetEntry& entry = description_.entries[candidate];
  // A candidate index does not prove membership, so the stored key is compared; an index past the
  // entries gives null too.
  return entry.key == key ? &entry : nullptr;
}

std::optional<std::vector<std::uint8_t>> AssetTable::lookup(std::string_view key) const {
  const AssetEntry* entry = find(key);
  if (entry == nullptr) return std::nullopt;
  // A failed decode gives nullopt, just like a missing key.
  return decodeBrotli(entry->brotli);
}

std::span<const HashSource> AssetTable::pageHashes(std::string_view page) const noexcept {
  for (const PageHashes& hashes : description_.pageHashes) {
    if (hashes.page == page) return hashes.hashes;
  }
  return {};
}

}  // namespace trellis::assets
