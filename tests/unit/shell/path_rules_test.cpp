/*
 * Checks the path functions under the rules of both systems on any platform, because the style is
 * an argument and not a build setting. One table runs a single path through five functions; a
 * second test covers joining, resolving and the removal of suffixes. The functions are given
 * nothing but text, and resolve_path receives its base folder as an argument.
 */
#include <gtest/gtest.h>

#include "shell/path_rules.hpp"

namespace ravelin {
namespace {

constexpr auto posix = PathStyle::posix;
constexpr auto windows = PathStyle::windows;

struct OnePath {
  // Picks the rules: under posix a backslash is an ordinary character, under windows both slashes
  // separate.
  PathStyle style;
  std::string path, normalized, dirname, basename, extname;
  bool absolute;
};

TEST(PathRules, EachSystemsRulesForOnePath) {
  // Only normalizing folds dots; dirname and basename cut the text as it stands, so "/a//b/./c/.."
  // keeps its inner dots. ".." is dropped at a root but kept in a relative path: in
  // "C:a\\..\\..\\b" the first one cancels a, the second has nothing left to cancel, and "C:..\\b"
  // remains. A leading dot starts no extension, while a trailing one gives ".".
  const std::vector<OnePath> cases{
      {posix, "/a//b/./c/..", "/a/b", "/a//b/./c", "..", "", true},
      {posix, "a/b/", "a/b/", "a", "b", "", false},
      {posix, "../../x.tar.gz", "../../x.tar.gz", "../..", "x.tar.gz", ".gz", false},
      {posix, "/..", "/", "/", "..", "", true},
      {posix, "", ".", ".", "", "", false},
      {posix, "/", "/", "/", "", "", true},
      {posix, ".bashrc", ".bashrc", ".", ".bashrc", "", false},
      {posix, "a\\b", "a\\b", ".", "a\\b", "", false},
      {windows, "C:\\a\\..\\b/c.txt", "C:\\b\\c.txt", "C:\\a\\..\\b", "c.txt", ".txt", true},
      {windows, "C:/", "C:\\", "C:/", "", "", true},
      {windows, "C:a\\..\\..\\b", "C:..\\b", "C:a\\..\\..", "b", "", false},
      {windows, "\\\\server\\share\\x\\..\\y", "\\\\server\\share\\y", "\\\\server\\share\\x\\..", "y", "", true},
      {windows, "/a/./b", "\\a\\b", "/a/.", "b", "", true},
      {windows, "a/b.", "a\\b.", "a", "b.", ".", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.style == posix ? "posix " : "windows ") + c.path);
    EXPECT_EQ(normalize_path(c.style, c.path), c.normalized);
    EXPECT_EQ(path_dirname(c.style, c.path), c.dirname);
    EXPECT_EQ(path_basename(c.style, c.path), c.basename);
    EXPECT_EQ(path_extname(c.style, c.path), c.extname);
    EXPECT_EQ(path_is_absolute(c.style, c.path), c.absolute);
  }
}

TEST(PathRules, JoinResolveAndSuffixes) {
  // Empty parts are skipped and the rest is normalized: a/b/../c becomes a/c.
  EXPECT_EQ(join_paths(posix, {"a", "", "b/", "../c"}), "a/c");
  EXPECT_EQ(join_paths(posix, {"", ""}), ".");
  EXPECT_EQ(join_paths(windows, {"C:\\x", "y", "..\\z"}), "C:\\x\\z");
  EXPECT_EQ(resolve_path(posix, "/home/u", {"a", "b/"}), "/home/u/a/b");
  // An absolute part discards everything before it, so /etc/../x is left and gives /x.
  EXPECT_EQ(resolve_path(posix, "/home/u", {"a", "/etc", "..", "x"}), "/x");
  EXPECT_EQ(resolve_path(posix, "/home/u", {}), "/home/u");
  EXPECT_EQ(resolve_path(windows, "C:\\Users\\u", {"D:\\data", "f.txt"}), "D:\\data\\f.txt");
  EXPECT_EQ(resolve_path(windows, "C:\\Users\\u", {"..\\v"}), "C:\\Users\\v");
  EXPECT_EQ(path_basename(posix, "/a/c.txt", ".txt"), "c");
  EXPECT_EQ(path_basename(posix, "/a/.txt", ".txt"), ".txt") << "the suffix is not all of the name";
  // The suffix is plain text and need not begin at the dot.
  EXPECT_EQ(path_basename(posix, "/a/c.txt", "txt"), "c.");
}

}  // namespace
}  // namespace ravelin
