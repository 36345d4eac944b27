#include "platform/replace_file.hpp"

#include <string>

#include <windows.h>

namespace ravelin {
namespace {

std::unexpected<Error> system_failure(const char* what) {
  return fail(std::string(what) + ": error " + std::to_string(GetLastError()));
}

bool write_all(HANDLE file, std::string_view text) {
  while (!text.empty()) {
    DWORD chunk = text.size() > MAXDWORD ? MAXDWORD : static_cast<DWORD>(text.size());
    DWORD written = 0;
    if (!WriteFile(file, text.data(), chunk, &written, nullptr)) return false;
    text.remove_prefix(written);
  }
  return true;
}

}  // namespace

Status replace_file(const std::filesystem::path& path, std::string_view text) {
  const auto temporary = replacement_path(path);
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return system_failure("cannot create the temporary file");

  Status written;
  if (!write_all(file, text)) written = system_failure("cannot write the temporary file");
  if (written && !FlushFileBuffers(file))
    written = system_failure("cannot flush the temporary file");
  if (!CloseHandle(file) && written) written = system_failure("cannot close the temporary file");
  if (written && !MoveFileExW(temporary.c_str(), path.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    written = system_failure("cannot rename the temporary file over the old one");
  if (!written) DeleteFileW(temporary.c_str());
  return written;
}

}  // namespace ravelin
