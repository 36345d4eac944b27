// The port's loop and its thread-safe entry points, the desktop it reports, the user's
// folders, the system's handler and the random source.

#include <algorithm>
#include <array>
#include <atomic>
#include <numeric>
#include <span>
#include <thread>

#include <gmock/gmock.h>

#include "contract/backend.hpp"

namespace ravelin::testing {
namespace {

// Two workers post 100 numbered tasks each while the loop runs, and the last of the 200 to run
// ends it with status 7. The order is checked within each worker only, since how the two
// interleave is up to the scheduler.
TEST_P(PortContract, LoopRunsReadyThenPostedTasksOnItsThreadInPostingOrderAndEndsWithTheQuitStatus) {
  constexpr int per_worker = 100;
  std::vector<std::string> order;
  std::array<std::vector<int>, 2> ran;  // by worker, each task's number
  std::vector<std::thread> workers;
  std::atomic<bool> a_worker_was_on_the_loop_thread = false;
  // Needs no atomic as long as the port keeps its contract: tasks alone change it, on the loop
  // thread. The same goes for the lists in ran, which are read after the loop has ended.
  int tasks_left = 2 * per_worker;
  const auto status = port().run_loop([&] {
    order.push_back(port().on_loop_thread() ? "ready on the loop" : "ready elsewhere");
    // Posted from the loop thread: queued, never run inside the caller.
    port().post([&] { order.push_back("posted on the loop"); });
    order.push_back("ready done");
    for (std::size_t w = 0; w < ran.size(); ++w)
      workers.emplace_back([&, w] {
        if (port().on_loop_thread()) a_worker_was_on_the_loop_thread = true;
        // The task copies w and i because it may run after this iteration, or the whole worker,
        // has ended.
        for (int i = 0; i < per_worker; ++i)
          port().post([&, w, i] {
            // A task run on another thread leaves its number out, so the comparison at the end
            // fails, yet it still counts down so that the loop can end.
            if (port().on_loop_thread()) ran[w].push_back(i);
            if (--tasks_left == 0) port().quit_loop(7);
          });
      });
  });
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(status, 7) << (status ? "" : status.error().message);
  EXPECT_EQ(order, (std::vector<std::string>{"ready on the loop", "ready done", "posted on the loop"}));
  EXPECT_FALSE(a_worker_was_on_the_loop_thread);
  std::vector<int> in_order(per_worker);
  std::iota(in_order.begin(), in_order.end(), 0);
  for (const auto& numbers : ran) EXPECT_EQ(numbers, in_order) << "every task ran on the loop thread, in posting order";
}

TEST_P(PortContract, TheSystemHandlerGetsTheWholeAddressFromAnyThread) {
  const std::string from_loop = "ravelin-contract://example/a%20b?x=1&y=two#top";
  const std::string from_worker = "ravelin-contract:other/path";
  // Asserted before the worker exists: returning early with an unjoined std::thread would
  // terminate the program.
  ASSERT_TRUE(port().open_with_system(from_loop));
  std::atomic<bool> done = false;
  Status opened_from_worker = fail("not run");
  std::thread worker([&] {
    opened_from_worker = port().open_with_system(from_worker);
    done = true;
  });
  // The loop goes on running meanwhile, as it does in the program.
  EXPECT_TRUE(spin_until([&] { return done.load(); }));
  // The join also makes the worker's plain write to opened_from_worker visible here.
  worker.join();
  EXPECT_TRUE(opened_from_worker) << opened_from_worker.error().message;
  // A handler may be a separate process that writes its record late and in either order, hence the
  // wait and the unordered match.
  EXPECT_TRUE(spin_until([&] { return backend().opened().size() >= 2; }));
  EXPECT_THAT(backend().opened(), ::testing::UnorderedElementsAre(from_loop, from_worker));
}

TEST_P(PortContract, RandomBytesFillTheWholeBufferAndDifferEveryTime) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{16}, std::size_t{4096}}) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> first(size), second(size);
    ASSERT_TRUE(port().random_bytes(first));
    ASSERT_TRUE(port().random_bytes(second));
    // Shorter draws can be equal by chance (one byte in 1 of 256 runs), and last(16) needs 16
    // elements.
    if (size < 16) continue;
    // 16 zero bytes, or two equal draws of 16, are as good as impossible.
    const auto tail = std::span(first).last(16);
    // The vectors start zeroed, so for 4096 a fill that stops before byte 4080 leaves this tail
    // all zero.
    EXPECT_TRUE(std::ranges::any_of(tail, [](std::uint8_t b) { return b != 0; })) << "the end was not filled";
    EXPECT_NE(first, second);
  }
}

TEST_P(PortContract, DisplaysAreTheDesktopsInPhysicalPixels) {
  auto displays = port().displays();
  ASSERT_TRUE(displays) << displays.error().message;
  EXPECT_EQ(*displays, std::vector<Display>{backend().display()});
}

TEST_P(PortContract, KnownFoldersAreTheUsersOwnAndApart) {
  std::vector<std::filesystem::path> folders;
  for (const auto folder : {KnownFolder::roaming_data, KnownFolder::local_data, KnownFolder::cache}) {
    SCOPED_TRACE(static_cast<int>(folder));
    auto path = port().known_folder(folder);
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->is_absolute()) << *path;
    // Appending "" ends the home path with a separator, so that "/tmp/a" does not accept
    // "/tmp/ab/data".
    EXPECT_TRUE(path->string().starts_with((backend().home() / "").string()))
        << *path << " is not in " << backend().home();
    folders.push_back(*path);
  }
  // Sorting puts equal paths side by side, where adjacent_find looks.
  std::ranges::sort(folders);
  EXPECT_EQ(std::ranges::adjacent_find(folders), folders.end()) << "two known folders are the same";
}

}  // namespace
}  // namespace ravelin::testing
