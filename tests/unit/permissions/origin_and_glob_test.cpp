/*
 * Tests the two text comparisons that permission checks rest on. classify_origin decides whether a
 * page address belongs to the program's own origin, and glob_match compares a pattern with a whole
 * text. Page addresses are templates that are filled in for each platform's origin, so every row
 * runs once per origin. Both comparisons are exact about letter case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "permissions/permission_set.hpp"

namespace ravelin {
namespace {

// Addresses are written with {scheme}, {secure}, {host} and {HOST} (upper-cased host)
// so that one table serves both platforms' origins.
std::string address(std::string text, const LocalOrigin& origin) {
  std::string upper_host = origin.host;
  std::ranges::transform(upper_host, upper_host.begin(),
                         [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The second members are references to the origin's strings and to upper_host, so the table must
  // not outlive this call.
  const std::pair<std::string_view, const std::string&> tokens[] = {
      {"{scheme}", origin.scheme},
      {"{secure}", origin.secure_scheme},
      {"{host}", origin.host},
      {"{HOST}", upper_host}};
  // The search resumes at the start of the inserted value, not after it, so a value holding its
  // own token would loop forever. An empty value simply removes the token: with the first origin
  // "{secure}://{host}/" becomes "://localhost/".
  for (const auto& [token, value] : tokens)
    for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at))
      text.replace(at, token.size(), value);
  return text;
}

TEST(ClassifyOrigin, OnlyTheExactOriginIsLocal) {
  // The host ends at the first "/", "?" or "#". An "@" after that is part of the path, which is
  // why the last row is still local.
  const char* local_pages[] = {
      "{scheme}://{host}",
      "{scheme}://{host}/",
      "{scheme}://{host}/index.html",
      "{scheme}://{host}/a/b/c.png?x=1&y=2#part",
      "{scheme}://{host}?q=1",
      "{scheme}://{host}#top",
      "{scheme}://{host}/@evil.test",
  };
  // Anything between scheme and path other than the bare host makes a page remote: a user part, a
  // port (even an empty one), a trailing dot or upper-case letters. Leading spaces are not
  // trimmed. For the second origin {secure} and {scheme}s both give "https", which is remote
  // although the host is the same.
  const char* remote_pages[] = {
      "{scheme}://evil@{host}/",
      "{scheme}://{host}@evil.test/",
      "{scheme}://:@{host}/",
      "{scheme}://{host}:80/",
      "{scheme}://{host}:443/",
      "{scheme}://{host}:/",
      "{scheme}://{host}.evil.test/",
      "{scheme}://evil.{host}/",
      "{scheme}://x{host}/",
      "{scheme}://{host}./",
      "{scheme}://{host}\\evil.test/",
      "{scheme}://{HOST}/",
      "{secure}://{host}/",
      "{scheme}s://{host}/",
      "https://primary.ravelin.example/today",
      "http://127.0.0.1:8080/today",
      "file:///{host}/index.html",
      "{scheme}:/{host}/",
      "{scheme}:{host}/",
      "{scheme}//{host}/",
      "//{host}/",
      "{scheme}://",
      "{scheme}:///{host}/",
      " {scheme}://{host}/",
      "{host}",
      "",
  };
  // The WebKit backend's custom scheme, and WebView2's plain-scheme host.
  const LocalOrigin origins[] = {{"ravelin", "", "localhost"},
                                 {"http", "https", "ravelin.localhost"}};
  for (const LocalOrigin& origin : origins) {
    // The address must come back unchanged for remote pages as well, since patterns of remote
    // grants are matched against it.
    auto expect_local = [&](const char* page, bool local) {
      const std::string url = address(page, origin);
      SCOPED_TRACE("origin " + origin.str() + ", page \"" + url + "\"");
      const RequestOrigin result = classify_origin(url, origin);
      EXPECT_EQ(result.local, local);
      EXPECT_EQ(result.url, url);
    };
    for (auto* page : local_pages) expect_local(page, true);
    for (auto* page : remote_pages) expect_local(page, false);
  }
}

TEST(GlobMatch, MatchesTheWholeTextCaseSensitively) {
  struct Row {
    std::string pattern, text;
    bool matches;
  };
  // "*" and "?" also match "/", unlike in shell file patterns. In brackets both "!" and "^"
  // negate, a "]" in first place is a member, and a "-" in last place is literal. A "[" that is
  // never closed matches itself. The last two rows bound the work: trying every split among ten
  // stars over 3000 letters would not finish, while going back to the latest star alone costs
  // about 200 x 2800 comparisons in the final row.
  const Row rows[] = {
      {"https://*", "https://a.example/x/y?z#w", true},
      {"https://*", "https://", true},
      {"https://*", "http://a.example/", false},
      {"https://*", "HTTPS://a.example/", false},
      {"https://*", " https://a.example/", false},
      {"mailto:*", "mailto:someone@example.com", true},
      {"tel:*", "tel:+441234", true},
      {"tel:*", "xtel:1", false},
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "mainx", false},
      {"main", "xmain", false},
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"*", "any/thing", true},
      {"**", "ab", true},
      {"a*", "a", true},
      {"*a", "ba", true},
      {"*a", "ab", false},
      {"*a*b*c", "xaybzc", true},
      {"*a*b*c", "xaybz", false},
      {"a*b*a", "abba", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a?c", "a/c", true},
      {"[abc]x", "bx", true},
      {"[abc]x", "dx", false},
      {"[a-c]x", "cx", true},
      {"[a-c]x", "dx", false},
      {"[a-cx-z]", "y", true},
      {"[!a-c]x", "dx", true},
      {"[!a-c]x", "bx", false},
      {"[^a-c]x", "bx", false},
      {"[]]", "]", true},
      {"[!]]", "]", false},
      {"[!]]", "a", true},
      {"[a-]", "-", true},
      {"[", "[", true},
      {"[ab", "[ab", true},
      {"[ab", "a", false},
      {"[a]", "", false},
      {"?", "", false},
      {"[\x80-\xff]", "\xc3", true},
      {"[a-z]", "\xc3", false},
      {"a*a*a*a*a*a*a*a*a*a*b", std::string(3000, 'a'), false},
      {"*" + std::string(200, 'a') + "b", std::string(3000, 'a'), false},
  };
  for (const Row& row : rows) {
    // Cut to 40 characters because the longest texts have 3000.
    SCOPED_TRACE("pattern \"" + row.pattern.substr(0, 40) + "\" text \"" + row.text.substr(0, 40) +
                 "\"");
    EXPECT_EQ(glob_match(row.pattern, row.text), row.matches);
  }
}

}  // namespace
}  // namespace ravelin
