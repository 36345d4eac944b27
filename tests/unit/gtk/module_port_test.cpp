// Where the program looks for its toolkit module, and what its port answers before it has
// opened it.

#include <cstdint>
#include <fstream>
#include <map>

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

template <class Answer>
std::string failure_of(const Answer& answer) {
  return answer ? "no failure" : answer.error().message;
}

// Until the loop has opened the module there is no display: every call that needs the
// toolkit fails with the same text, and letting go of the toolkit does nothing.
TEST(ModulePort, CallsThatNeedTheToolkitFailAlikeBeforeTheLoopStarts) {
  ModulePort port;
  const std::uint8_t png_signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const std::map<std::string, std::string> failures = {
      {"create_window", failure_of(port.create_window(WindowSpec{}, WindowIcon{}, WebViewSetup{}))},
      {"displays", failure_of(port.displays())},
      {"cursor_position", failure_of(port.cursor_position())},
      {"open_with_system", failure_of(port.open_with_system("https://example.com/"))},
      {"reveal_in_folder", failure_of(port.reveal_in_folder("/tmp"))},
      {"decode_image", failure_of(port.decode_image(png_signature))},
      {"create_tray_icon", failure_of(port.create_tray_icon("tray", TrayHandlers{}))},
  };
  for (const auto& [call, text] : failures) EXPECT_EQ(text, toolkit_not_started) << call;
  port.cleanup_before_exit();
}

}  // namespace
}  // namespace ravelin::testing
