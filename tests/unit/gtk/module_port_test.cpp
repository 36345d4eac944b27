// Where the program looks for its toolkit module.

#include <fstream>

#include <gtest/gtest.h>

#include "platform/gtk/backend_module.hpp"
#include "platform/gtk/module_port.hpp"
#include "support/temp_dir.hpp"

namespace ravelin::testing {
namespace {

void plant(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "not the program's module";
}

// A copy of the program run from a folder of its own under the shared temporary folder:
// the folder's parent, and so "<parent>/lib/ravelin", is anybody's to create.
TEST(BackendModule, IsTakenFromBesideTheProgramOrTheInstalledLibraryFolderOnly) {
  TempDir dir;
  const auto program = dir.path() / "copy" / "bin" / "ravelin";
  for (const char* planted : {"copy/lib/ravelin", "copy/lib/x86_64-linux-gnu/ravelin", "lib/ravelin"})
    plant(dir.path() / planted / backend_module_file);

  const auto missing = find_backend_module(program);
  ASSERT_FALSE(missing) << "took " << missing->string();
  EXPECT_EQ(missing.error().message.find(dir.path().string() + "/copy/lib"), std::string::npos) << missing.error().message;
  const auto named = missing.error().message.rfind(" or in ");
  ASSERT_NE(named, std::string::npos) << missing.error().message;
  EXPECT_TRUE(std::filesystem::path(missing.error().message.substr(named + 7)).is_absolute()) << missing.error().message;

  plant(program.parent_path() / backend_module_file);
  const auto beside = find_backend_module(program);
  ASSERT_TRUE(beside) << beside.error().message;
  EXPECT_EQ(*beside, program.parent_path() / backend_module_file);
}

}  // namespace
}  // namespace ravelin::testing
