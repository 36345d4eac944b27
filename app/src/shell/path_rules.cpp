/*
 * Handles paths as text in two steps: root_of measures the root, then the rest is cut into parts
 * or trimmed from its end. normalize_path rebuilds a path from both, and join_paths and
 * resolve_path first glue their parts together and then hand the result to it. The dirname,
 * basename and extname functions do not normalise; they return pieces of the text as it was
 * written.
 */
#include "shell/path_rules.hpp"

namespace ravelin {
namespace {

bool is_separator(PathStyle style, char c) { return c == '/' || (style == PathStyle::windows && c == '\\'); }
char separator(PathStyle style) { return style == PathStyle::windows ? '\\' : '/'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A path's root: its text (separators as written) and whether it is absolute.
struct Root {
  std::size_t length = 0;
  bool absolute = false;
};

// Tries the longest Windows form first, as a share also starts with a separator. "C:\a" has a root
// of 3, "C:a" one of 2 that is not absolute, and "\a" one of 1.
Root root_of(PathStyle style, std::string_view p) {
  if (style == PathStyle::posix) return p.starts_with('/') ? Root{1, true} : Root{};
  // \\server\share\ : a network share.
  if (p.size() > 2 && is_separator(style, p[0]) && is_separator(style, p[1]) && !is_separator(style, p[2])) {
    std::size_t at = 2;
    while (at < p.size() && !is_separator(style, p[at])) ++at;
    if (at < p.size()) {
      std::size_t share = ++at;
      while (at < p.size() && !is_separator(style, p[at])) ++at;
      // Takes in the separator after the share when there is one: the root of "\\server\share\x"
      // is 15 long, that of "\\server\share" 14. Without a share name the path falls through to
      // the single-separator root below.
      if (at > share) return {std::min(at + 1, p.size()), true};
    }
  }
  if (!p.empty() && is_separator(style, p[0])) return {1, true};
  if (p.size() >= 2 && is_letter(p[0]) && p[1] == ':') {
    if (p.size() >= 3 && is_separator(style, p[2])) return {3, true};
    return {2, false};  // C:relative
  }
  return {};
}

// The root as written with this style's separators.
std::string root_text(PathStyle style, std::string_view p, Root root) {
  std::string text(p.substr(0, root.length));
  for (char& c : text)
    if (is_separator(style, c)) c = separator(style);
  // A share written without its closing separator gets one, so both spellings normalise to the
  // same root.
  if (style == PathStyle::windows && text.size() > 2 && text[0] == '\\' && text[1] == '\\' && text.back() != '\\')
    text += '\\';
  return text;
}

std::vector<std::string_view> split(PathStyle style, std::string_view rest) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Runs one step past the end so that the last part is closed too. Empty parts are dropped, which
  // is what collapses repeated separators.
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || is_separator(style, rest[i])) {
      if (i > start) parts.push_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// The last part's range, trailing separators left out; empty when the path is a root.
std::string_view last_part(PathStyle style, std::string_view p) {
  const Root root = root_of(style, p);
  std::string_view rest = p.substr(root.length);
  while (!rest.empty() && is_separator(style, rest.back())) rest.remove_suffix(1);
  std::size_t at = rest.size();
  while (at > 0 && !is_separator(style, rest[at - 1])) --at;
  return rest.substr(at);
}

}  // namespace

std::string normalize_path(PathStyle style, std::string_view path) {
  const Root root = root_of(style, path);
  std::vector<std::string_view> kept;
  for (auto part : split(style, path.substr(root.length))) {
    if (part == ".") continue;
    if (part == "..") {
      // A ".." takes back the name before it. With none left it is dropped under an absolute root
      // and kept in a relative path: "/../b" becomes "/b", while "a/../../b" becomes "../b".
      if (!kept.empty() && kept.back() != "..") kept.pop_back();
      else if (!root.absolute) kept.push_back(part);
      continue;
    }
    kept.push_back(part);
  }
  std::string out = root_text(style, path, root);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // No separator goes before the first part: a full root ends with its own, and adding one after
    // "C:" would turn a relative path into an absolute one.
    if (i > 0) out += separator(style);
    out += kept[i];
  }
  if (out.empty()) return ".";
  // A kept part implies a non-empty path, so back() is valid here. A bare root gets no second
  // separator.
  if (!kept.empty() && is_separator(style, path.back())) out += separator(style);
  return out;
}

std::string join_paths(PathStyle style, const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    // An absolute part does not start over here, unlike in resolve_path: "a" and "/b" join to
    // "a/b".
    if (!joined.empty()) joined += separator(style);
    joined += part;
  }
  return joined.empty() ? "." : normalize_path(style, joined);
}

std::string resolve_path(PathStyle style, std::string_view base, const std::vector<std::string>& parts) {
  std::string resolved;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (it->empty()) continue;
    resolved = resolved.empty() ? *it : *it + separator(style) + resolved;
    // Parts further left no longer matter: "a", "/b", "c" resolve to "/b/c", and the base goes
    // unused.
    if (root_of(style, *it).absolute) break;
  }
  if (!root_of(style, resolved).absolute) resolved = std::string(base) + separator(style) + resolved;
  std::string out = normalize_path(style, resolved);
  // The root's length is the lower bound for trimming, so "/" and "C:\" keep their separator.
  const Root root = root_of(style, out);
  while (out.size() > root.length && is_separator(style, out.back())) out.pop_back();
  return out;
}

// Drops trailing separators, then the last part, then the separators before it: "/a/b/" gives
// "/a". When nothing is left the answer is the root, or "." without one.
std::string path_dirname(PathStyle style, std::string_view path) {
  const Root root = root_of(style, path);
  std::string_view rest = path.substr(root.length);
  while (!rest.empty() && is_separator(style, rest.back())) rest.remove_suffix(1);
  std::size_t at = rest.size();
  while (at > 0 && !is_separator(style, rest[at - 1])) --at;
  while (at > 0 && is_separator(style, rest[at - 1])) --at;
  if (at == 0) return root.length ? std::string(path.substr(0, root.length)) : ".";
  return std::string(path.substr(0, root.length + at));
}

std::string path_basename(PathStyle style, std::string_view path, std::string_view suffix) {
  std::string_view base = last_part(style, path);
  if (!suffix.empty() && base.size() > suffix.size() && base.ends_with(suffix)) base.remove_suffix(suffix.size());
  return std::string(base);
}

std::string path_extname(PathStyle style, std::string_view path) {
  const std::string_view base = last_part(style, path);
  const auto dot = base.rfind('.');
  // A leading dot marks a name, not an extension, so ".profile" has none; ".." needs its own test
  // because its last dot is at 1. "a.tar.gz" gives ".gz".
  if (dot == std::string_view::npos || dot == 0 || base == "..") return "";
  return std::string(base.substr(dot));
}

// Gives the same answer as root_of's absolute flag; a share is covered by its first separator.
bool path_is_absolute(PathStyle style, std::string_view path) {
  if (style == PathStyle::posix) return path.starts_with('/');
  return (!path.empty() && is_separator(style, path[0])) ||
         (path.size() >= 3 && is_letter(path[0]) && path[1] == ':' && is_separator(style, path[2]));
}

}  // namespace ravelin
