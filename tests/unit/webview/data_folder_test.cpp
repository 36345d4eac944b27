/*
 * Tests where the web view's data folder is created and how older site data is moved into it.
 * prepare_webview_folder places a folder under a root and creates it. move_entries carries named
 * entries from one folder to another, leaves alone what the target already has, and reports what
 * it cannot move. The tests work on real files in temporary folders, since the outcome depends on
 * the file system.
 */
#include "webview/data_folder.hpp"

#include <fstream>
#include <sstream>
#include <string_view>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace ravelin::testing {
namespace {

TEST(WebViewFolder, ARelativeFolderLiesUnderTheRootAndAnAbsoluteOneIsUsedAsItIs) {
  TempDir dir;
  // Not created here, so preparing the folder must also create its missing parents.
  const auto root = dir.path() / "data";
  const auto elsewhere = dir.path() / "elsewhere" / "profile";
  struct Case {
    std::string folder;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {"com.example.app", root / "com.example.app"},
      {"profiles/main", root / "profiles" / "main"},
      {elsewhere.string(), elsewhere},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    auto prepared = prepare_webview_folder(root, c.folder);
    ASSERT_TRUE(prepared) << prepared.error().message;
    EXPECT_EQ(*prepared, c.expected);
    EXPECT_TRUE(std::filesystem::is_directory(c.expected));
  }
}

TEST(WebViewFolder, AFolderThatCannotBeCreatedIsAnError) {
  TempDir dir;
  // The temporary stream closes at the end of the statement, so the file is in place before the
  // call.
  std::ofstream(dir.path() / "data") << "a file where the folder should be";
  auto prepared = prepare_webview_folder(dir.path() / "data", "com.example.app");
  ASSERT_FALSE(prepared);
  EXPECT_NE(prepared.error().message.find("cannot create the web view folder"), std::string::npos);
}

namespace fs = std::filesystem;

// Gives an empty text for a file that cannot be opened, so a lost file shows as a mismatch in the
// comparisons below.
std::string read(const fs::path& file) {
  std::ostringstream text;
  text << std::ifstream(file).rdbuf();
  return text.str();
}

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// The last name exists on neither side: a missing source entry must be passed over without an
// error and without creating anything.
constexpr std::string_view site_data[] = {"CacheStorage", "hsts.sqlite", "absent"};

// An old folder holds a folder entry and a file entry; the new one may already have either.
void check_moves(const fs::path& from, const fs::path& to) {
  write(from / "CacheStorage" / "origin" / "records", "old cache");
  write(from / "hsts.sqlite", "old hsts");
  write(from / "WebKitCache" / "entry", "http cache");  // not named: stays
  // The same entry on both sides is the conflict: the target's copy must win and the old one must
  // stay at its source.
  write(to / "hsts.sqlite", "new hsts");

  ASSERT_TRUE(move_entries(from, to, site_data));
  EXPECT_EQ(read(to / "CacheStorage" / "origin" / "records"), "old cache");
  EXPECT_FALSE(fs::exists(from / "CacheStorage"));
  // Nothing is overwritten, and nothing is lost.
  EXPECT_EQ(read(to / "hsts.sqlite"), "new hsts");
  EXPECT_EQ(read(from / "hsts.sqlite"), "old hsts");
  EXPECT_EQ(read(from / "WebKitCache" / "entry"), "http cache");
  EXPECT_FALSE(fs::exists(to / "WebKitCache"));
  EXPECT_FALSE(fs::exists(to / "absent"));
  // No entry under this working name may be left behind once the move is done.
  EXPECT_FALSE(fs::exists(to / "CacheStorage.moving"));
}

TEST(MoveEntries, MovesWhatTheTargetLacksAndOverwritesNothing) {
  TempDir dir;
  check_moves(dir.path() / "cache", dir.path() / "data");
}

#ifndef _WIN32  // (a second file system to move to: /dev/shm)
TEST(MoveEntries, CopiesAcrossFileSystemsAndThenRemovesTheSource) {
  TempDir dir;
  struct stat here{}, shm{};
  // Equal device numbers mean one file system, where a plain rename would do and the copying would
  // go untested.
  if (::stat(dir.path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
    GTEST_SKIP() << "no /dev/shm on a file system of its own";
  // Borrows the temporary folder's own name to keep it apart from other runs. TempDir does not
  // cover this second folder, so it is removed by hand below.
  const fs::path other = "/dev/shm" / dir.path().filename();
  check_moves(dir.path() / "cache", other / "data");
  fs::remove_all(other);
}
#endif

TEST(MoveEntries, AnEntryThatCannotBeMovedStaysWhereItWasAndIsReported) {
  TempDir dir;
  write(dir.path() / "cache" / "CacheStorage" / "records", "old cache");
  // A regular file takes the place of the target folder, so nothing can be created beneath it.
  write(dir.path() / "data", "a file where the folder should be");
  auto moved = move_entries(dir.path() / "cache", dir.path() / "data", site_data);
  ASSERT_FALSE(moved);
  EXPECT_NE(moved.error().message.find("CacheStorage"), std::string::npos) << moved.error().message;
  // A failed move must leave the source whole, so that the data is not lost.
  EXPECT_EQ(read(dir.path() / "cache" / "CacheStorage" / "records"), "old cache");
}

}  // namespace
}  // namespace ravelin::testing
