#include "platform/replace_file.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace ravelin {
namespace {

std::unexpected<Error> system_failure(const char* what, const std::filesystem::path& path) {
  return fail(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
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
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

Status replace_file(const std::filesystem::path& path, std::string_view text) {
  const auto temporary = replacement_path(path);
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return system_failure("cannot create", temporary);

  Status written;
  if (!write_all(fd, text)) written = system_failure("cannot write", temporary);
  if (written && ::fsync(fd) != 0) written = system_failure("cannot flush", temporary);
  if (::close(fd) != 0 && written) written = system_failure("cannot close", temporary);
  if (written && ::rename(temporary.c_str(), path.c_str()) != 0)
    written = system_failure("cannot rename over", path);
  if (!written) {
    ::unlink(temporary.c_str());
    return written;
  }
  sync_folder(path.parent_path());
  return {};
}

}  // namespace ravelin
