// On Windows an indexer or a virus scanner opens a file for a moment once it has been
// written, without letting anyone delete or replace it meanwhile. The save at exit waits
// for such a holder briefly, and gives up whole when the file stays held.

#include <windows.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/geometry_file.hpp"
#include "port/replace_file.hpp"
#include "support/temp_dir.hpp"
#include "unit/geometry/test_helpers.hpp"

namespace ravelin {
namespace {

// Opens the file as a scanner does: reading, and sharing reading only.
HANDLE hold(const std::filesystem::path& path) {
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

TEST(HeldGeometryFile, IsReplacedOnceLetGoAndKeptWholeWhileHeld) {
  struct Case {
    const char* name;
    std::chrono::milliseconds held_for;
    bool replaced;
  };
  const Case cases[] = {
      {"held for a moment", std::chrono::milliseconds(300), true},
      {"held for longer than the save waits", std::chrono::milliseconds(3000), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const auto file = dir.path() / geometry_file_name;
    std::ofstream(file, std::ios::binary) << "old contents";
    HANDLE holder = hold(file);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    std::thread scanner([&] {
      std::this_thread::sleep_for(c.held_for);
      CloseHandle(holder);
    });
    const Status replaced = replace_file(file, "new contents");
    scanner.join();
    EXPECT_EQ(replaced.has_value(), c.replaced) << (replaced ? "" : replaced.error().message);
    EXPECT_EQ(file_text(file), c.replaced ? "new contents" : "old contents");
    EXPECT_EQ(folder_entries(dir.path()), std::vector{std::string(geometry_file_name)});
  }
}

}  // namespace
}  // namespace ravelin
