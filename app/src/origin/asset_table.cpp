/*
 * Lays out tables of compressed web content at run time and reads bodies out of them. place()
 * takes a layout from perfect_hash and copies the entries into slot order, so that find() has just
 * one slot to check. read() goes through find() and unpacks that entry's stream anew on each call.
 */
#include <brotli/decode.h>

#include <algorithm>
#include <memory>

#include "origin/asset_table_data.hpp"

namespace ravelin {

namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const noexcept { BrotliDecoderDestroyInstance(state); }
};

// The whole content of one Brotli stream; std::nullopt when the stream is corrupt,
// truncated, or followed by further bytes.
std::optional<std::string> decompress(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder{
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)};
  if (!decoder) return std::nullopt;

  std::string out;
  const std::uint8_t* next_in = stream.data();
  std::size_t available_in = stream.size();
  // The buffer starts at four times the input, at least 16 KiB, and then doubles: a 10,000-byte
  // stream gets 40,000 bytes, then 80,000, then 160,000.
  const std::size_t first_chunk = std::max<std::size_t>(stream.size() * 4, 16 * 1024);
  for (;;) {
    const std::size_t used = out.size();
    out.resize(used + std::max(used, first_chunk));
    auto* next_out = reinterpret_cast<std::uint8_t*>(out.data() + used);
    std::size_t available_out = out.size() - used;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.resize(out.size() - available_out);
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    if (result == BROTLI_DECODER_RESULT_SUCCESS && available_in == 0) return out;
    // All input was offered at once, so a request for more ends here too.
    return std::nullopt;
  }
}

}  // namespace

Result<AssetTable> AssetTable::place(std::span<const AssetEntry> entries) {
  std::vector<std::string_view> keys;
  keys.reserve(entries.size());
  for (const AssetEntry& entry : entries) keys.push_back(entry.key);
  std::optional<perfect_hash::Placement> placement = perfect_hash::place_keys(keys);
  if (!placement) return fail("asset keys are not distinct");

  // Only the entry structs are copied: key and body still point at the caller's bytes, which must
  // outlive the table.
  AssetTable table;
  table.owned_seeds_ = std::move(placement->seeds);
  table.owned_slots_.reserve(entries.size());
  for (std::size_t key_index : placement->key_at_slot) table.owned_slots_.push_back(entries[key_index]);
  table.slots_ = table.owned_slots_;
  table.seeds_ = table.owned_seeds_;
  return table;
}

std::optional<std::string> AssetTable::read(std::string_view key) const {
  const AssetEntry* entry = find(key);
  if (entry == nullptr) return std::nullopt;
  return decompress(entry->body);
}

}  // namespace ravelin
