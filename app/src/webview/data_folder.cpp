#include "webview/data_folder.hpp"

#include <string>
#include <system_error>

namespace ravelin {

Result<std::filesystem::path> prepare_webview_folder(const std::filesystem::path& root,
                                                     std::string_view identifier) {
  auto folder = root / std::string(identifier);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error)
    return fail("cannot create the web view folder " + folder.string() + ": " + error.message());
  return folder;
}

}  // namespace ravelin
