/*
 * Checks the two string steps that lead from a request URL to a key in the asset table.
 * request_path strips the local origin, the query and the fragment from a URL and decodes what is
 * left. asset_key then splits such a path into segments and joins them again behind a leading
 * slash. Dot and empty segments pass the first step untouched and are handled in the second.
 */
#include <gtest/gtest.h>

#include "origin/request_path.hpp"

namespace ravelin {
namespace {

const LocalOrigin linux_origin{"ravelin", "", "localhost"};
const LocalOrigin windows_origin{"http", "https", "ravelin.localhost"};

struct PathCase {
  const LocalOrigin& origin;
  std::string_view url;
  // Compared by length and bytes, so the row for %00 states its length: a view made from the bare
  // literal "\0" would be empty.
  std::string_view path;
};

TEST(RequestPath, FromUrl) {
  // index.html stands in when the URL has another origin or when its path is missing or a lone
  // slash, but "//" gives an empty path. A percent sign without two hex digits stays as text and
  // scanning goes on at the next character, so "%%41" keeps the first "%" and decodes "%41" to
  // "A".
  const PathCase cases[] = {
      {linux_origin, "ravelin://localhost", "index.html"},
      {linux_origin, "ravelin://localhost/", "index.html"},
      {linux_origin, "ravelin://localhost//", ""},
      {linux_origin, "ravelin://localhost/index.html?x=1#top", "index.html"},
      {linux_origin, "ravelin://localhost/?x=1", "index.html"},
      {linux_origin, "ravelin://localhost#top?x=1", "index.html"},
      {linux_origin, "ravelin://localhost/a/b.png/", "a/b.png"},
      {linux_origin, "ravelin://localhost/a/../b", "a/../b"},
      {linux_origin, "ravelin://localhost/wordmark%2Epng", "wordmark.png"},
      {linux_origin, "ravelin://localhost/a%2fb%5Cc", "a/b\\c"},
      {linux_origin, "ravelin://localhost/a%2F", "a/"},  // the trailing "/" was removed before decoding
      {linux_origin, "ravelin://localhost/caf%C3%A9", "caf\xC3\xA9"},
      {linux_origin, "ravelin://localhost/caf\xC3\xA9", "caf\xC3\xA9"},
      {linux_origin, "ravelin://localhost/%FF.txt", "\xEF\xBF\xBD.txt"},
      {linux_origin, "ravelin://localhost/%C3%28", "\xEF\xBF\xBD("},
      {linux_origin, "ravelin://localhost/%E2%82", "\xEF\xBF\xBD"},
      {linux_origin, "ravelin://localhost/%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong "/"
      {linux_origin, "ravelin://localhost/%00", std::string_view("\0", 1)},
      {linux_origin, "ravelin://localhost/100%", "100%"},
      {linux_origin, "ravelin://localhost/100%.txt", "100%.txt"},
      {linux_origin, "ravelin://localhost/%zz", "%zz"},
      {linux_origin, "ravelin://localhost/%4", "%4"},
      {linux_origin, "ravelin://localhost/%4g%41", "%4gA"},
      {linux_origin, "ravelin://localhost/%%41", "%A"},
      {linux_origin, "ravelin://localhostx/wordmark.png", "index.html"},
      {linux_origin, "http://ravelin.localhost/wordmark.png", "index.html"},
      {linux_origin, "", "index.html"},
      {windows_origin, "http://ravelin.localhost/wordmark.png", "wordmark.png"},
      {windows_origin, "http://ravelin.localhost", "index.html"},
      {windows_origin, "ravelin://localhost/wordmark.png", "index.html"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(request_path(c.origin, c.url), c.path) << "url: " << c.url;
  }
}

TEST(RequestPath, KeyOfPath) {
  // Both kinds of slash separate segments, and empty and "." segments are dropped: "a//b\\c/./d"
  // leaves a, b, c and d. ".." is kept as an ordinary segment, so no key ever climbs to another
  // one, and letter case is kept too.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"index.html", "/index.html"},
      {"a//b\\c/./d", "/a/b/c/d"},
      {"a\\\\b", "/a/b"},
      {"./a/./", "/a"},
      {"a/../b", "/a/../b"},
      {"..", "/.."},
      {"...", "/..."},
      {".hidden", "/.hidden"},
      {"/", "/"},
      {"", "/"},
      {"Caf\xC3\xA9.TXT", "/Caf\xC3\xA9.TXT"},
  };
  for (const auto& [path, key] : cases) {
    EXPECT_EQ(asset_key(path), key) << "path: " << path;
  }
}

}  // namespace
}  // namespace ravelin
