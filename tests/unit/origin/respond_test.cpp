/*
 * Drives respond from a URL to the finished answer, over the fixture assets and over small tables
 * built in place. The path of the URL is looked up as it is, then as a page, and the launcher page
 * /index.html answers when nothing else does, still with status 200. An entry whose stream does
 * not decompress counts as missing and lets the search go on. Only when the launcher page cannot
 * be read either does a plain-text 500 name the path.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.hpp"
#include "origin/asset_table_data.hpp"
#include "origin/origin_response.hpp"

namespace ravelin {
namespace {

using testing::fixture_assets;
using testing::stored_body;
using Headers = std::vector<std::pair<std::string, std::string>>;

const LocalOrigin linux_origin{"ravelin", "", "localhost"};
const LocalOrigin windows_origin{"http", "https", "ravelin.localhost"};

// Lookup from inside ravelin finds ravelin::testing before GoogleTest's ::testing, so the helpers
// here are the fixture's own.
std::string served(std::string_view file) { return testing::served_text(testing::fixture_dir / file); }

// Headers are compared as a vector, so their order counts as well as their content. The allowed
// origin is the one respond was given, even where the URL belongs to another origin.
Headers headers(const LocalOrigin& origin, std::string type) {
  return {{"Access-Control-Allow-Origin", origin.str()}, {"Content-Type", std::move(type)}};
}

struct ResponseCase {
  // A reference, so the origin must outlive the table of cases; the constants above do.
  const LocalOrigin& origin;
  std::string_view url;
  std::string_view type;
  std::string_view file;  // the fixture file whose content is the body
};

TEST(Respond, AnswersFromTheTableWithFallbacks) {
  const ResponseCase cases[] = {
      {linux_origin, "ravelin://localhost/", "text/html", "index.html"},
      {linux_origin, "ravelin://localhost", "text/html", "index.html"},
      {linux_origin, "ravelin://localhost/index.html?x=1#top", "text/html", "index.html"},
      {linux_origin, "ravelin://localhost/wordmark.png", "image/png", "wordmark.png"},
      {linux_origin, "ravelin://localhost/wordmark%2Epng", "image/png", "wordmark.png"},
      {linux_origin, "ravelin://localhost/wordmark.png/", "image/png", "wordmark.png"},
      {linux_origin, "ravelin://localhost/missing.css", "text/html", "index.html"},
      {linux_origin, "ravelin://localhost/today", "text/html", "index.html"},
      {linux_origin, "ravelin://localhost/favicon.ico", "text/html", "index.html"},
      {linux_origin, "ravelin://localhost/docs/../wordmark.png", "text/html", "index.html"},
      {linux_origin, "ravelin://localhost/WORDMARK.PNG", "text/html", "index.html"},
      {linux_origin, "ravelin://localhostx/wordmark.png", "text/html", "index.html"},
      {linux_origin, "ravelin://localhost/page", "text/html", "page.html"},
      {linux_origin, "ravelin://localhost/docs", "text/html", "docs/index.html"},
      {linux_origin, "ravelin://localhost/docs/", "text/html", "docs/index.html"},
      {linux_origin, "ravelin://localhost/style.css", "text/css", "style.css"},
      {linux_origin, "ravelin://localhost/a//b\\c/./d.txt", "text/plain", "a/b/c/d.txt"},
      {linux_origin, "ravelin://localhost/a%2Fb%5Cc/d.txt", "text/plain", "a/b/c/d.txt"},
      {linux_origin, "ravelin://localhost/latin1.txt", "text/plain", "latin1.txt"},  // bytes as stored
      {windows_origin, "http://ravelin.localhost", "text/html", "index.html"},
      {windows_origin, "http://ravelin.localhost/wordmark.png", "image/png", "wordmark.png"},
      {windows_origin, "ravelin://localhost/wordmark.png", "text/html", "index.html"},
  };
  for (const ResponseCase& c : cases) {
    SCOPED_TRACE(c.url);
    const OriginResponse response = respond(fixture_assets(), c.origin, c.url);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.headers, headers(c.origin, std::string(c.type)));
    EXPECT_EQ(response.body, served(c.file));
  }
}

TEST(Respond, ReadsPagesAsUtf8) {
  // Each byte that is not valid UTF-8 becomes U+FFFD, written here as EF BF BD. This holds for
  // pages only: latin1.txt above is served with its bytes as stored. The second URL reaches the
  // same page through the .html suffix, so both ways must convert.
  const std::string replaced = "<p>caf\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD ok</p>\n";
  for (std::string_view url : {"ravelin://localhost/latin1.html", "ravelin://localhost/latin1"}) {
    SCOPED_TRACE(url);
    const OriginResponse response = respond(fixture_assets(), linux_origin, url);
    EXPECT_EQ(response.headers, headers(linux_origin, "text/html"));
    EXPECT_EQ(response.body, replaced);
  }
}

TEST(Respond, StreamThatDoesNotDecompressFallsBack) {
  const std::span<const std::uint8_t> notes = stored_body("/notes.txt");
  const std::uint8_t garbage[] = {0xFF, 0xFF, 0xFF, 0xFF};
  // The stream for /page lacks its last byte and the one for /broken.css is no stream at all. The
  // request for /page finds its exact key first, fails to read it and moves on to /page.html;
  // /broken.css has no such neighbour and ends at the launcher page.
  const AssetEntry entries[] = {
      {"/index.html", stored_body("/index.html")},
      {"/page", notes.first(notes.size() - 1)},
      {"/page.html", stored_body("/page.html")},
      {"/broken.css", garbage},
  };
  Result<AssetTable> table = AssetTable::place(entries);
  // Placing the table succeeds although two streams are broken, because a bad stream only shows
  // when its entry is read.
  ASSERT_TRUE(table.has_value());

  const std::pair<std::string_view, std::string_view> cases[] = {
      {"ravelin://localhost/page", "page.html"},
      {"ravelin://localhost/broken.css", "index.html"},
  };
  for (const auto& [url, file] : cases) {
    SCOPED_TRACE(url);
    const OriginResponse response = respond(*table, linux_origin, url);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.headers, headers(linux_origin, "text/html"));
    EXPECT_EQ(response.body, served(file));
  }
}

TEST(Respond, NothingToServeIs500) {
  const std::span<const std::uint8_t> notes = stored_body("/notes.txt");
  // One table has no launcher page, the other has one cut to three bytes. Both must give the same
  // answers, since an unreadable entry counts as a missing one.
  const AssetEntry without_launcher[] = {{"/notes.txt", notes}};
  const AssetEntry broken_launcher[] = {{"/index.html", notes.first(3)}};
  Result<AssetTable> tables[] = {AssetTable::place(without_launcher), AssetTable::place(broken_launcher)};

  // The message carries the decoded path, not the table key: "a//b/%FF" keeps its double slash and
  // gains no leading one, while the bad byte is already replaced. A bare "/" is reported as
  // index.html.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"ravelin://localhost/missing.css", "asset not found: missing.css"},
      {"ravelin://localhost/", "asset not found: index.html"},
      {"ravelin://localhost/a//b/%FF", "asset not found: a//b/\xEF\xBF\xBD"},
  };
  for (Result<AssetTable>& table : tables) {
    ASSERT_TRUE(table.has_value());
    for (const auto& [url, body] : cases) {
      SCOPED_TRACE(url);
      const OriginResponse response = respond(*table, linux_origin, url);
      EXPECT_EQ(response.status, 500);
      EXPECT_EQ(response.headers, headers(linux_origin, "text/plain"));
      EXPECT_EQ(response.body, body);
    }
  }
  // A table without a launcher page still serves the entries it has; the 500 arises only when the
  // search runs out.
  const OriginResponse notes_response = respond(*tables[0], linux_origin, "ravelin://localhost/notes.txt");
  EXPECT_EQ(notes_response.status, 200);
  EXPECT_EQ(notes_response.body, served("notes.txt"));
}

}  // namespace
}  // namespace ravelin
