#pragma once
// The geometry file: a JSON object from window label to entry. It is read strictly, all
// or nothing, and written whole in one fixed pretty-printed layout.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "geometry/geometry_table.hpp"

namespace ravelin {

inline constexpr std::string_view geometry_file_name = ".window-state.json";

// The entries of a geometry file's text, or std::nullopt when anything in it is off:
// a missing, repeated, mistyped or out-of-range member, a repeated label, malformed
// JSON, or more than white space after the top-level object. Unknown members of an
// entry are skipped.
std::optional<GeometryEntries> parse_geometry(std::string_view text);

// The file's text: two-space indent, members in their fixed order, no final newline.
std::string format_geometry(const GeometryEntries& entries);

// The entries of the file at `path`; empty when it is missing, unreadable or rejected.
GeometryEntries load_geometry_file(const std::filesystem::path& path);

}  // namespace ravelin
