#include "webview/data_folder.hpp"

#include <string>
#include <system_error>

namespace ravelin {

Result<std::filesystem::path> prepare_webview_folder(const std::filesystem::path& root,
                                                     std::string_view folder) {
  auto path = root / std::string(folder);
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error)
    return fail("cannot create the web view folder " + path.string() + ": " + error.message());
  return path;
}

}  // namespace ravelin
