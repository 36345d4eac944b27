#pragma once
// Showing a file in its folder: the desktop's file manager through its D-Bus interface
// (org.freedesktop.FileManager1), else the folder opened with its default handler; either
// way with the desktop's startup id (launch.hpp). Any thread.

#include <filesystem>

#include "base/error.hpp"

namespace ravelin {

Status reveal_with_file_manager(const std::filesystem::path& item);

}  // namespace ravelin
