#pragma once
// Reading a small file from a folder where anything may have been put in its place.
// Part of what a backend provides (port.hpp lists it all).

#include <cstddef>
#include <filesystem>
#include <string>

#include "base/error.hpp"

namespace ravelin {

// The contents of the regular file at `path`, at most `limit` bytes. Anything else at
// the path fails at once, without waiting or reading on: a link (never followed), a
// FIFO, a device, a folder, a file larger than the limit.
Result<std::string> read_regular_file(const std::filesystem::path& path, std::size_t limit);

}  // namespace ravelin
