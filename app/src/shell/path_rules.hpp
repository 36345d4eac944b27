#pragma once
// Path texts as pages handle them, by each system's rules: POSIX ("/" separates, "/"
// roots) and Windows ("\" and "/" separate; "C:\", "\\server\share\" and "\" root;
// results use "\"). Pure text work: nothing is looked up on disk.

#include <string>
#include <string_view>
#include <vector>

namespace ravelin {

enum class PathStyle { posix, windows };

#ifdef _WIN32
inline constexpr PathStyle native_path_style = PathStyle::windows;
#else
inline constexpr PathStyle native_path_style = PathStyle::posix;
#endif

// "." and ".." resolved, separators collapsed; a trailing separator is kept; "" is ".".
std::string normalize_path(PathStyle style, std::string_view path);
// The non-empty parts joined by the separator, then normalised; "." when all are empty.
std::string join_paths(PathStyle style, const std::vector<std::string>& parts);
// `parts` resolved from right to left onto `base` (an absolute path) until one is
// absolute; normalised, with no trailing separator except at a root.
std::string resolve_path(PathStyle style, std::string_view base, const std::vector<std::string>& parts);
std::string path_dirname(PathStyle style, std::string_view path);
// The last part; `suffix` is taken off its end when it ends so and is not all of it.
std::string path_basename(PathStyle style, std::string_view path, std::string_view suffix = {});
// From the last "." of the last part ("" when it has none or starts with its only one).
std::string path_extname(PathStyle style, std::string_view path);
bool path_is_absolute(PathStyle style, std::string_view path);

}  // namespace ravelin
