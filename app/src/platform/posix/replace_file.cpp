#include "port/replace_file.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravelin {
namespace {

// A replacement holds its temporary file open and locked (flock) from creation until it
// is renamed, which tells the others that it is not a leftover. The lock goes with the
// process, so a killed replacement's file is free.

std::unexpected<Error> system_failure(const char* what, const std::filesystem::path& path) {
  const int code = errno;
  return fail(Error{std::string(what) + " " + path.string() + ": " + std::strerror(code), code});
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// Regular files only, opened without following a link or waiting on a FIFO; anything
// else that carries such a name is left alone. Best effort: a file that cannot be
// examined stays.
void remove_stale_temporaries(const std::filesystem::path& path) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder_of(path), error), end;
       !error && entry != end; entry.increment(error)) {
    const auto& candidate = entry->path();
    if (!is_temporary_file_of(path, candidate)) continue;
    const int fd = ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlink(candidate.c_str());
    ::close(fd);
  }
}

struct Temporary {
  int fd;
  std::filesystem::path path;
};

// A new, locked temporary file under a name nobody uses: the process id and a counter,
// and the next number while a name is taken. O_EXCL refuses whatever lies at the name
// already, a link or a FIFO included, instead of opening it. A removal of stale files
// that slips in before the lock costs only this replacement: its rename fails. Where
// the file system has no locks, the removal finds none to take and removes nothing.
Result<Temporary> create_temporary(const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto name = temporary_file(path, std::to_string(::getpid()) + "-" + std::to_string(counter++));
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return system_failure("cannot create", name);
    ::flock(fd, LOCK_EX);
    return Temporary{fd, std::move(name)};
  }
  return fail("no free temporary name beside " + path.string());
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes the rename itself durable; a folder that cannot be synced is no reason to fail
// a replacement that has already happened.
void sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

Status replace_file(const std::filesystem::path& path, std::string_view text) {
  remove_stale_temporaries(path);
  RAVELIN_TRY_SET(auto temporary, create_temporary(path));

  Status written;
  if (!write_all(temporary.fd, text)) written = system_failure("cannot write", temporary.path);
  if (written && ::fsync(temporary.fd) != 0)
    written = system_failure("cannot flush", temporary.path);
  // Renamed while still locked; once flushed, closing it can lose nothing.
  if (written && ::rename(temporary.path.c_str(), path.c_str()) != 0)
    written = system_failure("cannot rename over", path);
  if (!written) ::unlink(temporary.path.c_str());
  ::close(temporary.fd);
  if (!written) return written;
  sync_folder(folder_of(path));
  return {};
}

}  // namespace ravelin
