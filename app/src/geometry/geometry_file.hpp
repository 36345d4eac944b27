#pragma once
// The geometry file: a JSON object from window label to entry. It is read strictly, all
// or nothing, and written whole in one fixed pretty-printed layout.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "geometry/geometry_table.hpp"

namespace ravelin {

inline constexpr std::string_view geometry_file_name = ".window-state.json";

// Far above any real table (an entry takes under 300 bytes): anything larger is not
// read at all.
inline constexpr std::size_t geometry_file_limit = 1024 * 1024;

// The entries of a geometry file's text, or std::nullopt when anything in it is off:
// a missing, repeated, mistyped or out-of-range member, a repeated label, malformed
// JSON, or more than white space after the top-level object. Unknown members of an
// entry are skipped.
std::optional<GeometryEntries> parse_geometry(std::string_view text);

// The file's text: two-space indent, members in their fixed order, no final newline.
// A table whose text would be larger than geometry_file_limit that way is written
// without white space instead, so that the reader takes what was written; the text may
// still be larger than the limit (the saver then keeps the previous file).
std::string format_geometry(const GeometryEntries& entries);

// The entries of the file at `path`; empty when it is missing, unreadable or rejected,
// and when anything but a regular file of at most geometry_file_limit bytes is there.
GeometryEntries load_geometry_file(const std::filesystem::path& path);

}  // namespace ravelin
