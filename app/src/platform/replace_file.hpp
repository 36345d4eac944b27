#pragma once
// Replacing a file without ever leaving it half-written.

#include <filesystem>
#include <string_view>

#include "base/error.hpp"

namespace ravelin {

// Writes `text` to a temporary file beside `path`, flushes it to disk and renames it
// over `path`, so that `path` holds either its old or its new contents whatever
// happens. On failure `path` is untouched and the temporary file is removed.
Status replace_file(const std::filesystem::path& path, std::string_view text);

// The temporary file that replace_file writes before it renames it over `path`.
inline std::filesystem::path replacement_path(std::filesystem::path path) {
  path += ".tmp";
  return path;
}

}  // namespace ravelin
