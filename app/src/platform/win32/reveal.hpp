#pragma once
// Showing a file in its folder: Explorer opens the folder with the item selected.

#include <filesystem>

#include "base/error.hpp"

namespace ravelin {

// Callable on any thread: one without COM sets it up for the call, as the shell's
// functions need it.
Status reveal_with_file_manager(const std::filesystem::path& item);

}  // namespace ravelin
