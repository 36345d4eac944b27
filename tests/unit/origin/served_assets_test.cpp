#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixture.hpp"
#include "origin/asset_table_data.hpp"

namespace ravelin {
namespace {

// The build writes the program's content as served beside the compiled table.
TEST(ServedAssets, LauncherPageHasTheServiceOrigins) {
  const std::filesystem::path page = std::filesystem::path(RAVELIN_ASSETS_DIR) / "index.html";
  ASSERT_TRUE(std::filesystem::is_regular_file(page)) << page;
  const std::string text = testing::read_file(page);
  EXPECT_NE(text.find(RAVELIN_PRIMARY_ORIGIN), std::string::npos) << text;
  EXPECT_NE(text.find(RAVELIN_FALLBACK_ORIGIN), std::string::npos) << text;
  EXPECT_EQ(text.find("@RAVELIN_"), std::string::npos) << text;
  EXPECT_EQ(embedded_assets().read("/index.html"), text);
}

}  // namespace
}  // namespace ravelin
