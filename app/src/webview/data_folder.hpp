#pragma once
// The per-user folders of the web view: the window's data folder (by default the
// program's identifier) under a root folder (the local data folder for its profile, the
// cache folder for its caches). An absolute data folder is used as it is, for both.

#include <filesystem>
#include <string_view>

#include "base/error.hpp"

namespace ravelin {

// Returns root/folder, created with any missing parents.
Result<std::filesystem::path> prepare_webview_folder(const std::filesystem::path& root,
                                                     std::string_view folder);

}  // namespace ravelin
