// A write that fails part-way (the disk fills up, a size limit is hit) must leave the
// old file as it was. The process's file-size limit makes the failure happen for real,
// also for a user whom folder permissions would not stop.

#include "platform/replace_file.hpp"

#include <csignal>
#include <fstream>
#include <string>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "unit/geometry/test_helpers.hpp"

namespace ravelin {
namespace {

// Lowers the file-size limit for the life of the object. Writes beyond it then fail
// with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit lowered = previous_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previous_signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previous_signal_)(int) = nullptr;
};

TEST(ReplaceFile, AWriteThatFailsPartWayKeepsTheOldFile) {
  const std::string old_text = "{\n  \"old\": {}\n}";
  const std::string new_text(4096, ' ');
  for (rlim_t limit : {rlim_t{0}, rlim_t{64}, rlim_t{4095}}) {
    SCOPED_TRACE("file-size limit " + std::to_string(limit));
    testing::TempDir dir;
    const auto file = dir.path() / ".window-state.json";
    std::ofstream(file, std::ios::binary) << old_text;

    Status replaced;
    {
      FileSizeLimit scoped(limit);
      replaced = replace_file(file, new_text);
    }
    EXPECT_FALSE(replaced);
    EXPECT_EQ(file_text(file), old_text);
    EXPECT_FALSE(std::filesystem::exists(replacement_path(file)));
  }
}

}  // namespace
}  // namespace ravelin
