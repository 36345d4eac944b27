#include "webview/data_folder.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace ravelin::testing {
namespace {

TEST(WebViewFolder, ARelativeFolderLiesUnderTheRootAndAnAbsoluteOneIsUsedAsItIs) {
  TempDir dir;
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
  std::ofstream(dir.path() / "data") << "a file where the folder should be";
  auto prepared = prepare_webview_folder(dir.path() / "data", "com.example.app");
  ASSERT_FALSE(prepared);
  EXPECT_NE(prepared.error().message.find("cannot create the web view folder"), std::string::npos);
}

}  // namespace
}  // namespace ravelin::testing
