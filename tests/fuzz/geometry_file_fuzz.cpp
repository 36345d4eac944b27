// The geometry file reader on arbitrary bytes: it never crashes, and whatever it
// accepts, the writer writes back as a file that reads as the same entries.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "geometry/geometry_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto entries = ravelin::parse_geometry(text);
  if (!entries) return 0;
  const auto again = ravelin::parse_geometry(ravelin::format_geometry(*entries));
  if (!again || ravelin::format_geometry(*again) != ravelin::format_geometry(*entries)) std::abort();
  return 0;
}
