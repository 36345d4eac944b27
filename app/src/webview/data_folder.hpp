#pragma once
// The per-user folders of the web view: the window's data folder (by default the
// program's identifier) under a root folder (the local data folder for its profile, the
// cache folder for its caches). An absolute data folder is used as it is, for both.

#include <filesystem>
#include <span>
#include <string_view>

#include "base/error.hpp"

namespace ravelin {

// Returns root/folder, created with any missing parents.
Result<std::filesystem::path> prepare_webview_folder(const std::filesystem::path& root,
                                                     std::string_view folder);

// Moves the named entries (files or folders) of `from` into `to`: what an earlier version
// of the program kept in a folder where it no longer belongs. An entry that `to` already
// has is left where it is, both copies whole: nothing is overwritten. Across file systems
// an entry is copied under a temporary name, put in place, and only then removed from
// `from`; a copy that fails leaves `from` as it was and nothing in `to`. Returns the
// first failure after trying every entry.
Status move_entries(const std::filesystem::path& from, const std::filesystem::path& to,
                    std::span<const std::string_view> names);

}  // namespace ravelin
