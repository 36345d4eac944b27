/*
 * Checks the asset table both as generated from the fixture folder and as placed at run time from
 * entries made here. The generated table is compared with the files on disk, read back as the
 * origin serves them. Lookups are tried with present keys and close misses, and damaged bodies
 * must read as absent. The global allocation operators are replaced for the whole test program, so
 * that one test can count what a lookup allocates.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "origin/asset_table_data.hpp"

// Counts this thread's allocations, to show that a lookup makes none.
namespace {
// Starts as a constant zero, so it can be counted up even by allocations made before main. Being
// per thread, it is not disturbed by others.
thread_local std::size_t allocation_count = 0;
}  // namespace

// The library's array form calls this one, so arrays are counted too; over-aligned requests have
// their own operator and are not. Asking for at least one byte matters because malloc(0) may
// return null, which would be taken for exhausted memory.
void* operator new(std::size_t size) {
  ++allocation_count;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Once these are inlined, GCC takes free() of what the replaced operator new returned
// for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
// The sized form has to be replaced along with the plain one, since both may receive memory that
// came from malloc.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace ravelin {
namespace {

using testing::fixture_assets;
using testing::fixture_dir;

TEST(GeneratedAssetTable, HoldsEveryContentFileAsServed) {
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(fixture_dir)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    // Turns a file into its key: "a/b.txt" below the fixture folder becomes "/a/b.txt", with
    // forward slashes on every system.
    const std::string key = (std::filesystem::path("/") / entry.path().lexically_relative(fixture_dir)).generic_string();
    SCOPED_TRACE(key);
    EXPECT_EQ(fixture_assets().read(key), testing::served_text(entry.path()));
  }
  // Each file was found above, so equal counts mean that the table holds no further entries.
  EXPECT_EQ(fixture_assets().entries().size(), files);
}

TEST(GeneratedAssetTable, WritesOriginsIntoPagesOnly) {
  // A missing page becomes an empty text, which fails the searches below instead of throwing.
  const std::string page = fixture_assets().read("/index.html").value_or("");
  EXPECT_NE(page.find(std::string(RAVELIN_PRIMARY_ORIGIN) + "/today"), std::string::npos) << page;
  EXPECT_NE(page.find(std::string(RAVELIN_FALLBACK_ORIGIN) + "/today"), std::string::npos) << page;
  EXPECT_EQ(page.find("@RAVELIN_"), std::string::npos) << page;
  EXPECT_EQ(fixture_assets().read("/notes.txt"), "@RAVELIN_PRIMARY_ORIGIN@ is written in pages only\n");
}

// Keys that are not in the fixture table but come close to keys that are.
constexpr std::string_view near_misses[] = {
    "",           "/",           "index.html",    "/index.htm",   "/index.html/", "/index.htmll",
    "/Index.html", "/INDEX.HTML", "//index.html", "/docs",        "/a/b/c",       "/a/b/c/d.tx",
    "/wordmark.png ", std::string_view("/index.html\0", 12),
};

TEST(AssetTableLookup, FindsEveryKeyAndNothingElse) {
  for (const AssetEntry& entry : fixture_assets().entries()) {
    const AssetEntry* found = fixture_assets().find(entry.key);
    ASSERT_NE(found, nullptr) << entry.key;
    EXPECT_EQ(found->key, entry.key);
  }
  // The last of these is "/index.html" with a NUL behind it, 12 characters in all, which a
  // comparison that stops at the NUL would accept.
  for (std::string_view key : near_misses) {
    EXPECT_EQ(fixture_assets().find(key), nullptr) << "key \"" << key << "\"";
  }
}

TEST(AssetTableLookup, PlacesManyKeysAtRunTime) {
  std::vector<std::string> keys;
  for (int i = 0; i < 2000; ++i) keys.push_back("/k/" + std::to_string(i));
  std::vector<AssetEntry> entries;
  for (const std::string& key : keys) entries.push_back({key, {}});

  Result<AssetTable> table = AssetTable::place(entries);
  ASSERT_TRUE(table.has_value()) << table.error().message;
  ASSERT_EQ(table->entries().size(), keys.size());
  for (const std::string& key : keys) {
    const AssetEntry* found = table->find(key);
    ASSERT_NE(found, nullptr) << key;
    EXPECT_EQ(found->key, key);
  }
  // The keys run from 0 to 1999, so "/k/2000" is the first one past the end; "/k/01" must not pass
  // for "/k/1".
  for (std::string_view key : {"/k/2000", "/k/-1", "/k/", "/K/1", "/k/01", ""}) {
    EXPECT_EQ(table->find(key), nullptr) << key;
  }
}

// The whole placement fails, rather than one of the two being kept. The equal keys are not
// neighbours, so comparing adjacent entries would miss them.
TEST(AssetTableLookup, RejectsDuplicateKeys) {
  const AssetEntry entries[] = {{"/a", {}}, {"/b", {}}, {"/a", {}}};
  EXPECT_FALSE(AssetTable::place(entries).has_value());
}

TEST(AssetTableLookup, EmptyTableFindsNothing) {
  const AssetTable table;
  EXPECT_EQ(table.find("/index.html"), nullptr);
  EXPECT_EQ(table.find(""), nullptr);
}

TEST(AssetTableLookup, AllocatesNothing) {
  std::size_t found = 0;
  const std::size_t before = allocation_count;
  for (const AssetEntry& entry : fixture_assets().entries()) found += fixture_assets().find(entry.key) != nullptr;
  for (std::string_view key : near_misses) found += fixture_assets().find(key) != nullptr;
  // Taken before the assertions, which may allocate themselves.
  const std::size_t allocations = allocation_count - before;
  EXPECT_EQ(allocations, 0U);
  // Uses the results of the lookups, and shows that each key was found and no near miss was.
  EXPECT_EQ(found, fixture_assets().entries().size());
}

TEST(AssetTableRead, StreamThatDoesNotDecompressCompletelyIsAbsent) {
  const std::span<const std::uint8_t> notes = testing::stored_body("/notes.txt");
  // Also keeps notes.size() - 1 below from wrapping round.
  ASSERT_FALSE(notes.empty());
  std::vector<std::uint8_t> with_trailing_byte(notes.begin(), notes.end());
  with_trailing_byte.push_back(0);
  const std::uint8_t garbage[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

  // The entries refer to the bytes of these buffers, so with_trailing_byte must have its final
  // size by now: a later push_back could move them.
  const AssetEntry entries[] = {
      {"/intact", notes},
      {"/truncated", notes.first(notes.size() - 1)},
      {"/trailing-byte", with_trailing_byte},
      {"/garbage", garbage},
      {"/empty", {}},
  };
  Result<AssetTable> table = AssetTable::place(entries);
  // Placing does not look into the bodies; damage shows only on reading. An empty body is damaged
  // too, and not an empty file.
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->read("/intact"), fixture_assets().read("/notes.txt"));
  for (std::string_view key : {"/truncated", "/trailing-byte", "/garbage", "/empty", "/missing"}) {
    EXPECT_EQ(table->read(key), std::nullopt) << key;
  }
}

}  // namespace
}  // namespace ravelin
