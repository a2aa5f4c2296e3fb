/*
 * Builds a hash-and-displace perfect-hash layout. Keys are spread by an unseeded hash into as many
 * buckets as there are keys, and each bucket then gets a seed under which all its keys land in
 * distinct empty slots of a power-of-two table. buildPerfectHash rejects key sets that cannot be
 * indexed and tries growing table sizes until one layout fits.
 */
#include "trellis/assets/perfect_hash.hpp"

#include <algorithm>
#include <bit>
#include <numeric>
#include <optional>
#include <unordered_set>

namespace trellis::assets {
namespace {

constexpr std::uint32_t kSeedAttempts = 1u << 16;
// Slot tables up to this multiple of the smallest power of two are tried.
constexpr std::size_t kMaxSlotGrowth = 8;

std::size_t slotOf(std::string_view key, std::uint32_t seed, std::size_t slotCount) {
  // The mask needs slotCount to be a power of two.
  return static_cast<std::size_t>(hashKey(key, seed) & (slotCount - 1));
}

// Finds a seed that sends every key of the bucket to a distinct free slot.
std::optional<std::uint32_t> placeBucket(std::span<const std::string_view> keys,
                                         const std::vector<std::uint32_t>& bucket,
                                         const std::vector<std::uint32_t>& slots) {
  std::vector<std::size_t> taken;
  // Seeds are tried from 1 up to 65535, and the first that fits is kept.
  for (std::uint32_t seed = 1; seed < kSeedAttempts; ++seed) {
    taken.clear();
    bool fits = true;
    for (const std::uint32_t entry : bucket) {
      const std::size_t slot = slotOf(keys[entry], seed, slots.size());
      if (slots[slot] != kEmptySlot || std::ranges::find(taken, slot) != taken.end()) {
        fits = false;
        break;
      }
      taken.push_back(slot);
    }
    if (fits) return seed;
  }
  return std::nullopt;
}

std::optional<PerfectHashLayout> tryLayout(std::span<const std::string_view> keys, std::size_t slotCount) {
  const std::size_t bucketCount = keys.size();
  std::vector<std::vector<std::uint32_t>> buckets(bucketCount);
  for (std::uint32_t entry = 0; entry < keys.size(); ++entry) {
    buckets[hashKey(keys[entry], 0) % bucketCount].push_back(entry);
  }
  // Crowded buckets first, while most slots are still free.
  std::vector<std::size_t> order(bucketCount);
  std::iota(order.begin(), order.end(), 0);
  // The stable sort keeps buckets of equal size in index order, so the layout is the same on every
  // run.
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

  PerfectHashLayout layout{std::vector<std::uint32_t>(bucketCount, 0),
                           std::vector<std::uint32_t>(slotCount, kEmptySlot)};
  for (const std::size_t b : order) {
    // Buckets are sorted largest first, so the first empty one means all the rest are empty; they
    // keep seed 0.
    if (buckets[b].empty()) break;
    const auto seed = placeBucket(keys, buckets[b], layout.slots);
    if (!seed) return std::nullopt;
    layout.seeds[b] = *seed;
    for (const std::uint32_t entry : buckets[b]) layout.slots[slotOf(keys[entry], *seed, slotCount)] = entry;
  }
  return layout;
}

bool hasDuplicates(std::span<const std::string_view> keys) {
  std::unordered_set<std::string_view> seen;
  for (const std::string_view key : keys) {
    if (!seen.insert(key).second) return true;
  }
  return false;
}

}  // namespace

std::expected<PerfectHashLayout, std::string> buildPerfectHash(std::span<const std::string_view> keys) {
  // Entry indices must stay below kEmptySlot so a stored index never equals the empty marker;
  // equal keys would hash alike under every seed and could never be separated.
  if (keys.size() >= kEmptySlot) return std::unexpected("too many keys for a perfect-hash index");
  if (hasDuplicates(keys)) return std::unexpected("duplicate key in a perfect-hash index");
  if (keys.empty()) return PerfectHashLayout{{0}, {kEmptySlot}};
  const std::size_t smallest = std::bit_ceil(keys.size());
  // Sizes run from the smallest power of two that holds the keys up to eight times it; 5 keys try
  // 8, 16, 32 and 64 slots.
  for (std::size_t slotCount = smallest; slotCount <= smallest * kMaxSlotGrowth; slotCount *= 2) {
    if (auto layout = tryLayout(keys, slotCount)) return std::move(*layout);
  }
  return std::unexpected("no perfect-hash seeds found for the key set");
}

}  // namespace trellis::assets
