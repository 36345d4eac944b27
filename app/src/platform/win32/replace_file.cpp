#include "port/replace_file.hpp"

#include <atomic>
#include <string>
#include <system_error>

#include <windows.h>

namespace ravelin {
namespace {

// A replacement holds its temporary file open without sharing from creation until it
// is closed just before the rename, so another replacement cannot delete it meanwhile;
// a killed replacement's file is closed by the system and can be deleted.

std::unexpected<Error> system_failure(const char* what) {
  return fail(std::string(what) + ": error " + std::to_string(GetLastError()));
}

// Regular files only; a link that carries such a name is left alone. Best effort.
void remove_stale_temporaries(const std::filesystem::path& path) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(path.parent_path(), error), end;
       !error && entry != end; entry.increment(error)) {
    std::error_code status_error;
    if (is_temporary_file_of(path, entry->path()) &&
        std::filesystem::is_regular_file(entry->symlink_status(status_error)))
      DeleteFileW(entry->path().c_str());
  }
}

struct Temporary {
  HANDLE file;
  std::filesystem::path path;
};

// A new temporary file under a name nobody uses: the process id and a counter, and the
// next number while a name is taken. CREATE_NEW refuses whatever lies at the name
// already, a link included, instead of opening it.
Result<Temporary> create_temporary(const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto name = temporary_file(
        path, std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return Temporary{file, std::move(name)};
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
      return system_failure("cannot create the temporary file");
  }
  return fail("no free temporary name");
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

// An indexer or a virus scanner opens a file for a moment once it has been written (the
// old file, or the new one as it is closed); while it holds it, a rename over it fails
// with a sharing violation or access denied. Such a rename is tried again for about a
// second before the replacement gives up.
constexpr int rename_attempts = 20;
constexpr DWORD rename_interval_ms = 50;

bool rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD error = GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || attempt == rename_attempts)
      return false;
    Sleep(rename_interval_ms);
  }
}

}  // namespace

Status replace_file(const std::filesystem::path& path, std::string_view text) {
  remove_stale_temporaries(path);
  RAVELIN_TRY_SET(auto temporary, create_temporary(path));

  Status written;
  if (!write_all(temporary.file, text)) written = system_failure("cannot write the temporary file");
  if (written && !FlushFileBuffers(temporary.file))
    written = system_failure("cannot flush the temporary file");
  if (!CloseHandle(temporary.file) && written)
    written = system_failure("cannot close the temporary file");
  if (written && !rename_over(temporary.path, path))
    written = system_failure("cannot rename the temporary file over the old one");
  if (!written) DeleteFileW(temporary.path.c_str());
  return written;
}

}  // namespace ravelin
