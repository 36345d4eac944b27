// The geometry file's folder belongs to the user, and anything may lie in it: links,
// FIFOs, endless devices, leftovers of killed saves, another instance saving at the
// same time. Neither the read at start nor the save at exit may hang, read without end,
// write through a link or leave a mixed file.

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "geometry/geometry_file.hpp"
#include "port/replace_file.hpp"
#include "support/temp_dir.hpp"
#include "unit/geometry/test_helpers.hpp"

namespace ravelin {
namespace {

namespace fs = std::filesystem;

const std::string file_name{geometry_file_name};
const GeometryEntries table{{"main", {1200, 800, 360, 140, 352, 136, false, true, true, false}}};

void write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

void make_fifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }

// Runs `work` on a thread of its own and says whether it finished within a few seconds.
// Work stuck at opening the FIFO `fifo` is released afterwards by opening and closing
// both of its ends, so that the test goes on to report it.
bool finishes_promptly(const std::function<void()>& work, const fs::path& fifo) {
  std::signal(SIGPIPE, SIG_IGN);  // a released writer then finds no reader
  std::promise<void> done;
  auto finished = done.get_future();
  std::thread worker([&] {
    work();
    done.set_value();
  });
  const bool in_time = finished.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!in_time) {
    int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
  worker.join();
  return in_time;
}

TEST(LoadGeometryFile, ReadsOnlyARegularFileOfBoundedSize) {
  const std::string text = format_geometry(table);
  const std::size_t bound = 1024 * 1024;
  struct Case {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& outside)> plant;
    GeometryEntries expected;
  };
  const Case cases[] = {
      {"a regular file", [&](auto& file, auto&) { write(file, text); }, table},
      {"a file of exactly the bound",
       [&](auto& file, auto&) { write(file, text + std::string(bound - text.size(), ' ')); },
       table},
      {"a file over the bound",
       [&](auto& file, auto&) { write(file, text + std::string(bound + 1 - text.size(), ' ')); },
       {}},
      {"a link to a good file",
       [&](auto& file, auto& outside) {
         write(outside, text);
         fs::create_symlink(outside, file);
       },
       {}},
      {"a link to an endless device",
       [](auto& file, auto&) { fs::create_symlink("/dev/zero", file); }, {}},
      {"a FIFO", [](auto& file, auto&) { make_fifo(file); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const auto file = dir.path() / file_name;
    c.plant(file, dir.path() / "outside.json");
    GeometryEntries loaded;
    EXPECT_TRUE(finishes_promptly([&] { loaded = load_geometry_file(file); }, file));
    EXPECT_EQ(loaded, c.expected);
  }
}

TEST(ReplaceFile, NeverWritesThroughWhatIsPlantedInTheFolder) {
  struct Case {
    const char* name;
    std::string planted;  // the name in the folder
    bool fifo;            // a FIFO there, else a link to a file outside the folder
  };
  const Case cases[] = {
      {"a link at the temporary name of earlier versions", file_name + ".tmp", false},
      {"a FIFO at that name", file_name + ".tmp", true},
      {"a link in the file's place", file_name, false},
      {"a FIFO in the file's place", file_name, true},
  };
  const std::string new_text = format_geometry(table);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const auto folder = dir.path() / "state";
    const auto file = folder / file_name;
    const auto planted = folder / c.planted;
    const auto outside = dir.path() / "outside.json";
    fs::create_directories(folder);
    write(outside, "outside");
    if (c.fifo)
      make_fifo(planted);
    else
      fs::create_symlink(outside, planted);

    Status replaced;
    EXPECT_TRUE(finishes_promptly([&] { replaced = replace_file(file, new_text); }, planted));
    EXPECT_TRUE(replaced) << replaced.error().message;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(file_text(file), new_text);
    EXPECT_EQ(file_text(outside), "outside");
  }
}

TEST(ReplaceFile, RemovesTheTemporariesOfKilledSavesButNotOfRunningOnes) {
  testing::TempDir dir;
  const auto folder = dir.path() / "state";
  const auto file = folder / file_name;
  const auto outside = dir.path() / "outside.json";
  fs::create_directories(folder);
  write(file, "old");
  write(outside, "outside");
  // Left behind by killed saves, of this version and of earlier ones.
  for (const auto* name : {".window-state.json.4242-0.tmp", ".window-state.json.tmp"})
    write(folder / name, "partial");
  // A running save holds its temporary file locked.
  const auto running = folder / ".window-state.json.4243-0.tmp";
  write(running, "partial");
  const int held = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // Not temporaries of this file, or not files a save writes.
  write(folder / "other.json.4242-0.tmp", "other");
  write(folder / ".window-state.json.bak", "backup");
  fs::create_symlink(outside, folder / ".window-state.json.link.tmp");
  make_fifo(folder / ".window-state.json.fifo.tmp");

  Status replaced;
  EXPECT_TRUE(finishes_promptly([&] { replaced = replace_file(file, "new"); },
                                folder / ".window-state.json.fifo.tmp"));
  ::close(held);
  EXPECT_TRUE(replaced);
  EXPECT_EQ(file_text(file), "new");
  EXPECT_EQ(folder_entries(folder),
            (std::vector<std::string>{".window-state.json", ".window-state.json.4243-0.tmp",
                                      ".window-state.json.bak", ".window-state.json.fifo.tmp",
                                      ".window-state.json.link.tmp", "other.json.4242-0.tmp"}));
  EXPECT_EQ(file_text(outside), "outside");
}

TEST(ReplaceFile, SavesRunningAtOnceNeverMixTheirTexts) {
  testing::TempDir dir;
  const auto file = dir.path() / file_name;
  const std::set<std::string> whole{"old", std::string(20000, 'a'), std::string(3000, 'b')};
  write(file, "old");

  std::atomic<int> running{2};
  const auto saver = [&](const std::string& text) {
    for (int i = 0; i < 100; ++i) ignore_failure(replace_file(file, text));
    --running;
  };
  std::thread a(saver, std::string(20000, 'a'));
  std::thread b(saver, std::string(3000, 'b'));
  std::set<std::size_t> mixed;  // sizes of the mixed texts seen
  while (running > 0)
    if (auto text = file_text(file); !whole.contains(text)) mixed.insert(text.size());
  a.join();
  b.join();

  EXPECT_EQ(mixed, std::set<std::size_t>{});
  EXPECT_TRUE(whole.contains(file_text(file)));
  EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{file_name});
}

}  // namespace
}  // namespace ravelin
