#pragma once
// Replacing a file without ever leaving it half-written, in a folder where anything may
// lie beside it.
// Part of what a backend provides (port.hpp lists it all).

#include <filesystem>
#include <string_view>

#include "base/error.hpp"

namespace ravelin {

// Writes `text` to a new temporary file beside `path`, flushes it to disk and renames
// it over `path`, so that `path` holds either its old or its new contents whatever
// happens, also when two replacements run at once. The temporary file gets a name of
// its own and is created exclusively: whatever lies at a name already (a link, a FIFO)
// is never opened. On failure `path` is untouched and the temporary file is removed.
// First it removes the temporary files of `path` that killed replacements left behind;
// those of a replacement still running are kept.
Status replace_file(const std::filesystem::path& path, std::string_view text);

// "<name>.<tag>.tmp" beside `path`: a temporary file of its replacement.
inline std::filesystem::path temporary_file(std::filesystem::path path, std::string_view tag) {
  path += ".";
  path += tag;
  path += ".tmp";
  return path;
}

// Whether `candidate` is named as a temporary file of `path`; this includes the one
// fixed name "<name>.tmp" that earlier versions used.
inline bool is_temporary_file_of(const std::filesystem::path& path,
                                 const std::filesystem::path& candidate) {
  auto prefix = path.filename();
  prefix += ".";
  const auto name = candidate.filename().native();
  return name.starts_with(prefix.native()) &&
         name.ends_with(std::filesystem::path(".tmp").native());
}

}  // namespace ravelin
