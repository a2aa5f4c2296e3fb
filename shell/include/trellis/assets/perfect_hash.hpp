// A minimal perfect-hash index over a fixed key set (hash and displace):
// a first hash picks a bucket, the bucket's seed picks a slot, and the slot
// names the one entry that can hold the key. Finding a slot allocates nothing.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trellis::assets {

inline constexpr std::uint32_t kEmptySlot = 0xFFFFFFFFu;

// The read-only form the build writes into the executable. `slots` has a
// power-of-two size and holds entry indices or kEmptySlot.
struct PerfectHashIndex {
  std::span<const std::uint32_t> seeds;
  std::span<const std::uint32_t> slots;
};

// FNV-1a over the key, started from the seed and finished with a 64-bit mix
// so that nearby seeds give unrelated values.
constexpr std::uint64_t hashKey(std::string_view key, std::uint64_t seed) noexcept {
  std::uint64_t h = 0xCBF29CE484222325ull ^ (seed * 0x9E3779B97F4A7C15ull);
  for (const char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001B3ull;
  }
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

// The entry index stored for the key's slot: the only entry that can match,
// or kEmptySlot. The caller still compares the key itself.
constexpr std::uint32_t candidateEntry(const PerfectHashIndex& index, std::string_view key) noexcept {
  if (index.seeds.empty() || index.slots.empty()) return kEmptySlot;
  const std::uint64_t bucket = hashKey(key, 0) % index.seeds.size();
  const std::uint64_t slot = hashKey(key, index.seeds[bucket]) & (index.slots.size() - 1);
  return index.slots[slot];
}

// An index built at run time (the build tool and tests use it).
struct PerfectHashLayout {
  std::vector<std::uint32_t> seeds;
  std::vector<std::uint32_t> slots;

  PerfectHashIndex view() const { return {seeds, slots}; }
};

// Builds an index whose slots name keys[i] by i. Fails on duplicate keys.
std::expected<PerfectHashLayout, std::string> buildPerfectHash(std::span<const std::string_view> keys);

}  // namespace trellis::assets
