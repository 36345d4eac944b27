#pragma once
// The perfect hash of the asset table. The build-time generator places the keys with
// place_keys() and writes the result as constant data; a table made at run time uses the
// same code, so both look keys up with the one slot_of().
//
// Construction (hash and displace): with n keys there are n buckets and n slots. A key's
// bucket is key_hash(key, 0) % n; each bucket gets its own seed, and a key's slot is
// key_hash(key, seed of its bucket) % n. Buckets are placed largest first; for each, seeds
// 1, 2, 3, ... are tried until every key of the bucket lands in a distinct free slot. The
// largest buckets go first while the table is empty, so the search stays short, and every
// slot ends up holding exactly one key. Lookup is two hashes and one full key comparison.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ravelin::perfect_hash {

// FNV-1a started from a seed-dependent state, then the splitmix64 finalizer so that the
// low bits used by the modulo depend on every byte.
constexpr std::uint64_t key_hash(std::string_view key, std::uint32_t seed) noexcept {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ (seed * 0x9e3779b97f4a7c15ULL);
  for (char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebULL;
  h ^= h >> 31;
  return h;
}

// The slot of `key` in a table with one seed per bucket (as many slots as seeds).
constexpr std::size_t slot_of(std::string_view key, std::span<const std::uint32_t> seeds) noexcept {
  const std::uint64_t n = seeds.size();
  const std::uint32_t seed = seeds[static_cast<std::size_t>(key_hash(key, 0) % n)];
  return static_cast<std::size_t>(key_hash(key, seed) % n);
}

struct Placement {
  std::vector<std::uint32_t> seeds;     // one per bucket
  std::vector<std::size_t> key_at_slot;  // index into the keys given to place_keys()
};

// Places distinct keys; std::nullopt for duplicate keys (no perfect hash exists) or, in
// theory, when a bucket finds no seed within the search bound.
inline std::optional<Placement> place_keys(std::span<const std::string_view> keys) {
  const std::size_t n = keys.size();
  Placement placement{std::vector<std::uint32_t>(n, 0), std::vector<std::size_t>(n, 0)};
  if (n == 0) return placement;

  std::vector<std::string_view> sorted(keys.begin(), keys.end());
  std::ranges::sort(sorted);
  if (std::ranges::adjacent_find(sorted) != sorted.end()) return std::nullopt;

  std::vector<std::vector<std::size_t>> buckets(n);
  for (std::size_t i = 0; i < n; ++i) buckets[key_hash(keys[i], 0) % n].push_back(i);
  std::vector<std::size_t> order(n);
  for (std::size_t b = 0; b < n; ++b) order[b] = b;
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
    return buckets[a].size() > buckets[b].size();
  });

  constexpr std::uint32_t max_seed = 1U << 24;
  std::vector<bool> taken(n, false);
  std::vector<std::size_t> slots;
  for (std::size_t b : order) {
    const std::vector<std::size_t>& members = buckets[b];
    if (members.empty()) break;  // sorted by size: the rest are empty too
    std::uint32_t seed = 1;
    for (;; ++seed) {
      if (seed == max_seed) return std::nullopt;
      slots.clear();
      for (std::size_t k : members) {
        const std::size_t s = static_cast<std::size_t>(key_hash(keys[k], seed) % n);
        if (taken[s] || std::ranges::find(slots, s) != slots.end()) break;
        slots.push_back(s);
      }
      if (slots.size() == members.size()) break;
    }
    placement.seeds[b] = seed;
    for (std::size_t i = 0; i < members.size(); ++i) {
      taken[slots[i]] = true;
      placement.key_at_slot[slots[i]] = members[i];
    }
  }
  return placement;
}

}  // namespace ravelin::perfect_hash
