#pragma once
// The per-user folders of the web view: the program's identifier under a root folder
// (the local data folder for its profile, the cache folder for its caches).

#include <filesystem>
#include <string_view>

#include "base/error.hpp"

namespace ravelin {

// Returns root/identifier, created with any missing parents.
Result<std::filesystem::path> prepare_webview_folder(const std::filesystem::path& root,
                                                     std::string_view identifier);

}  // namespace ravelin
