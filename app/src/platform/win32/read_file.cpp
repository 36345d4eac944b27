/*
 * Reads a whole file into a string, provided it is a regular disk file of at most `limit` bytes.
 * read_regular_file opens and closes the handle, and read_open_file checks that handle rather than
 * the path, so what was checked is what gets read.
 */
#include "port/read_file.hpp"

#include <array>

#include <windows.h>

namespace ravelin {
namespace {

Result<std::string> read_open_file(HANDLE file, std::size_t limit) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    return fail("not a regular file");
  // The size comes in two 32-bit halves: high 1 and low 0 make 4294967296 bytes. A file of exactly
  // `limit` bytes passes.
  const ULONGLONG size = (ULONGLONG{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  if (size > limit) return fail("the file is too large");
  std::string text;
  std::array<char, 8 * 1024> buffer;
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr))
      return fail(os_error("cannot read the file", GetLastError()));
    // A successful read of zero bytes is the end of the file.
    if (n == 0) return text;
    text.append(buffer.data(), n);
    // It may grow while it is read.
    if (text.size() > limit) return fail("the file is too large");
  }
}

}  // namespace

Result<std::string> read_regular_file(const std::filesystem::path& path, std::size_t limit) {
  // A link or junction is opened itself, not followed, and then refused as no file.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return fail(os_error("cannot open the file", GetLastError()));
  auto text = read_open_file(file, limit);
  CloseHandle(file);
  return text;
}

}  // namespace ravelin
