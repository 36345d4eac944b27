// A request for the private origin, from the address to the key and the table's lookup:
// any address is read without crashing or reading out of bounds. (The table is looked
// up by key, never through a file system, so a key with ".." in it finds nothing rather
// than something outside; the decompression of the bodies found is the table's own
// test's business.)

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/local_origin.hpp"
#include "origin/asset_table_data.hpp"
#include "origin/request_path.hpp"

namespace {
const ravelin::LocalOrigin origins[] = {{"ravelin", "", "localhost"}, {"http", "https", "ravelin.localhost"}};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto& origin = origins[data[0] % 2];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Both the raw text and the text as a path on the origin, so the fuzzer reaches the
  // path decoding without having to guess the origin first.
  for (const std::string& url : {std::string(rest), origin.str() + "/" + std::string(rest)}) {
    const std::string key = ravelin::asset_key(ravelin::request_path(origin, url));
    if (const auto* entry = ravelin::embedded_assets().find(key); entry && entry->body.empty()) std::abort();
  }
  return 0;
}
