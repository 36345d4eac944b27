// A replacement that fails part-way (the disk fills up, a size limit is hit, no file
// can be opened) must leave the old file as it was, and nothing beside it. The
// process's own limits make the failures happen for real, also for a user whom folder
// permissions would not stop.

#include "port/replace_file.hpp"

#include <csignal>
#include <fstream>
#include <string>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "unit/geometry/test_helpers.hpp"

namespace ravelin {
namespace {

// Lowers one of the process's limits for the life of the object. Writes beyond the
// file-size limit then fail with EFBIG instead of raising SIGXFSZ.
class ProcessLimit {
 public:
  ProcessLimit(int resource, rlim_t value) : resource_(resource) {
    previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(resource_, &previous_);
    rlimit lowered = previous_;
    lowered.rlim_cur = value;
    setrlimit(resource_, &lowered);
  }
  ~ProcessLimit() {
    setrlimit(resource_, &previous_);
    std::signal(SIGXFSZ, previous_signal_);
  }
  ProcessLimit(const ProcessLimit&) = delete;
  ProcessLimit& operator=(const ProcessLimit&) = delete;

 private:
  int resource_;
  rlimit previous_{};
  void (*previous_signal_)(int) = nullptr;
};

TEST(ReplaceFile, AReplacementThatFailsPartWayKeepsTheOldFile) {
  const std::string old_text = "{\n  \"old\": {}\n}";
  const std::string new_text(4096, ' ');
  struct Case {
    const char* name;
    int resource;
    rlim_t value;
  };
  const Case cases[] = {
      {"file size 0", RLIMIT_FSIZE, 0},
      {"file size 64", RLIMIT_FSIZE, 64},
      {"file size 4095", RLIMIT_FSIZE, 4095},
      {"no descriptor left for the temporary file", RLIMIT_NOFILE, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const auto file = dir.path() / ".window-state.json";
    std::ofstream(file, std::ios::binary) << old_text;

    Status replaced;
    {
      ProcessLimit scoped(c.resource, c.value);
      replaced = replace_file(file, new_text);
    }
    EXPECT_FALSE(replaced);
    EXPECT_EQ(file_text(file), old_text);
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{".window-state.json"});
  }
}

}  // namespace
}  // namespace ravelin
