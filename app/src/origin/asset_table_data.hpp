#pragma once
// AssetTable: the compiled-in web content, key to Brotli-compressed body. The generated
// source of a content folder builds one from constant data; code (tests) can also place
// its own entries at run time.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "origin/asset_table.hpp"
#include "origin/perfect_hash.hpp"
#include "base/error.hpp"

namespace ravelin {

struct AssetEntry {
  std::string_view key;                // "/" + path relative to the content folder
  std::span<const std::uint8_t> body;  // one Brotli stream
};

class AssetTable {
 public:
  constexpr AssetTable() noexcept = default;

  // Constant data from the generator: the entries in slot order and one seed per bucket,
  // as laid out by perfect_hash::place_keys().
  constexpr AssetTable(std::span<const AssetEntry> slots, std::span<const std::uint32_t> seeds) noexcept
      : slots_(slots), seeds_(seeds) {}

  // Places the given entries at run time. Fails on duplicate keys.
  static Result<AssetTable> place(std::span<const AssetEntry> entries);

  AssetTable(AssetTable&&) noexcept = default;
  AssetTable& operator=(AssetTable&&) noexcept = default;
  AssetTable(const AssetTable&) = delete;
  AssetTable& operator=(const AssetTable&) = delete;

  // Exact, case-sensitive match of the whole key; allocates nothing.
  const AssetEntry* find(std::string_view key) const noexcept {
    if (slots_.empty()) return nullptr;
    const AssetEntry& entry = slots_[perfect_hash::slot_of(key, seeds_)];
    return entry.key == key ? &entry : nullptr;
  }

  // The decompressed body of `key`; std::nullopt when the key is absent or its stream
  // does not decompress completely.
  std::optional<std::string> read(std::string_view key) const;

  std::span<const AssetEntry> entries() const noexcept { return slots_; }

 private:
  // Own storage of a table placed at run time; the spans point into it (a move keeps
  // the vectors' buffers, so the spans stay valid).
  std::vector<AssetEntry> owned_slots_;
  std::vector<std::uint32_t> owned_seeds_;
  std::span<const AssetEntry> slots_;
  std::span<const std::uint32_t> seeds_;
};

}  // namespace ravelin
