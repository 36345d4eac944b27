/*
 * Reads a whole regular file into a string, within a size limit. Type and size are checked on the
 * open descriptor, so they describe the very file that is then read, even if the path is renamed
 * meanwhile.
 */
#include "port/read_file.hpp"

#include <array>
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravelin {
namespace {

Result<std::string> read_open_file(int fd, std::size_t limit) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return fail(os_error("cannot inspect the file", errno));
  if (!S_ISREG(status.st_mode)) return fail("not a regular file");
  // Refuses an oversized file before anything is read; a file of exactly `limit` bytes still
  // passes.
  if (static_cast<std::uintmax_t>(status.st_size) > limit) return fail("the file is too large");
  std::string text;
  std::array<char, 8 * 1024> buffer;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(os_error("cannot read the file", errno));
    if (n == 0) return text;
    text.append(buffer.data(), static_cast<std::size_t>(n));
    // It may grow while it is read.
    if (text.size() > limit) return fail("the file is too large");
  }
}

}  // namespace

Result<std::string> read_regular_file(const std::filesystem::path& path, std::size_t limit) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(os_error("cannot open " + path.string(), errno));
  // Every outcome of the read comes back here as a value, so the one close below serves them all.
  auto text = read_open_file(fd, limit);
  ::close(fd);
  return text;
}

}  // namespace ravelin
