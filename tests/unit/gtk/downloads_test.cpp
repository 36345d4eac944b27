// Where a download is saved: its name, and a place that never replaces what is there.

#include <fstream>

#include <gtest/gtest.h>

#include "platform/gtk/downloads.hpp"
#include "support/temp_dir.hpp"

namespace ravelin::testing {
namespace {

std::string text_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(DownloadFileName, IsALastPartThatNamesNoOtherFolderAndNoHiddenFile) {
  const std::string long_stem(300, 'x');
  struct Case {
    std::string suggested, name;
  };
  const Case cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../.config/autostart/evil.desktop", "evil.desktop"},
      {"folder\\inner.txt", "inner.txt"},
      {".bashrc", "bashrc"},
      {" . .profile", "profile"},
      {"line\nbreak\x7f.txt", "linebreak.txt"},
      {"", "download"},
      {"..", "download"},
      {long_stem + ".tar", std::string(196, 'x') + ".tar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suggested);
    EXPECT_EQ(download_file_name(c.suggested), c.name);
  }
  EXPECT_EQ(numbered_name("attach.bin", 0), "attach.bin");
  EXPECT_EQ(numbered_name("attach.bin", 2), "attach (2).bin");
  EXPECT_EQ(numbered_name("README", 1), "README (1)");
}

TEST(MoveToFreeName, TakesTheFirstNameThatNothingHoldsAndReplacesNothing) {
  TempDir dir;
  const auto folder = dir.path() / "Downloads";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "attach.bin") << "the user's own";
  std::filesystem::create_symlink(dir.path() / "elsewhere", folder / "attach (1).bin");
  std::filesystem::create_directory(folder / "attach (2).bin");

  const auto staged = dir.path() / "staged";
  std::ofstream(staged) << "downloaded";
  const auto saved = move_to_free_name(staged, folder, "attach.bin");
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(*saved, folder / "attach (3).bin");
  EXPECT_EQ(text_of(*saved), "downloaded");
  EXPECT_FALSE(std::filesystem::exists(staged));
  EXPECT_EQ(text_of(folder / "attach.bin"), "the user's own");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "elsewhere"));
  EXPECT_TRUE(std::filesystem::is_empty(folder / "attach (2).bin"));
}

}  // namespace
}  // namespace ravelin::testing
