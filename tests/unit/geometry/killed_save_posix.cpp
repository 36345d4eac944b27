// A save killed at any moment leaves the old file or the new one, whole, and whatever a
// killed save leaves behind is cleared by the next save. A child process saves in a
// loop and is killed at random moments, many times over.

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "geometry/geometry_file.hpp"
#include "geometry/window_tracking.hpp"
#include "support/temp_dir.hpp"
#include "unit/geometry/test_helpers.hpp"

namespace ravelin {
namespace {

using Clock = std::chrono::steady_clock;

Status save(const std::filesystem::path& folder, const GeometryEntries& entries) {
  GeometryTracker tracker;
  tracker.table().with_entries([&](GeometryEntries& e) { e = entries; });
  return tracker.save(folder, geometry_file_name, {});
}

TEST(GeometrySave, KilledAtRandomMomentsLeavesAWholeFileAndNoTemporaryForEver) {
  testing::TempDir dir;
  const auto folder = dir.path() / "roaming" / "com.quillmoor.pos";
  const auto file = folder / geometry_file_name;
  const GeometryEntries small{{"main", {1200, 800, 360, 140, 352, 136, false, true, true, false}}};
  GeometryEntries large;
  for (std::int32_t i = 0; i < 100; ++i)
    large.emplace("window-" + std::to_string(i),
                  WindowGeometry{640, 480, i, -i, 0, 0, false, true, true, false});
  const std::string small_text = format_geometry(small);
  const std::string large_text = format_geometry(large);

  // The old file, and how long a save takes, so that the kills spread over a few saves.
  const auto started = Clock::now();
  ASSERT_TRUE(save(folder, large));
  ASSERT_TRUE(save(folder, small));
  const auto one_save = (Clock::now() - started) / 2;

  const auto seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<Clock::rep> moment(0, (3 * one_save).count());

  int kills = 0, left_behind = 0, completed = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(4);
  while (kills < 300 && Clock::now() < deadline) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Large first: finding the large text proves that a save completed.
      for (bool big = true; Clock::now() < deadline; big = !big)
        ignore_failure(save(folder, big ? large : small));
      ::_exit(0);
    }
    std::this_thread::sleep_for(Clock::duration(moment(random)));
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    ++kills;

    const std::string text = file_text(file);
    ASSERT_TRUE(text == small_text || text == large_text)
        << "after kill " << kills << " the file holds " << text.size() << " bytes";
    completed += text == large_text;
    left_behind += folder_entries(folder).size() > 1;
  }
  // Otherwise the kills missed the saves and proved nothing.
  EXPECT_GT(completed, 0);
  EXPECT_GT(left_behind, 0);

  ASSERT_TRUE(save(folder, small));
  EXPECT_EQ(folder_entries(folder), std::vector<std::string>{".window-state.json"});
}

}  // namespace
}  // namespace ravelin
