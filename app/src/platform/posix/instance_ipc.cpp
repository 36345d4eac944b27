#include "platform/posix/instance_ipc.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "port/instance_channel.hpp"

namespace ravelin {

std::string current_directory() {
  std::string buffer(256, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.c_str();
}

namespace posix {
namespace {

constexpr std::size_t frame_header_size = 8;

std::optional<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& s = path.native();
  if (s.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, s.c_str(), s.size() + 1);
  return address;
}

// Bounds the socket's next blocking send, receive or connect by the time left.
bool limit_to(int socket, std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;  // a zero timeout would mean "wait for ever"
  const timeval tv{static_cast<time_t>(left.count() / 1'000'000), static_cast<suseconds_t>(left.count() % 1'000'000)};
  return setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0 &&
         setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

void put_le32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}

std::uint32_t get_le32(std::string_view in) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(in[i]);
  return v;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void UniqueFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<std::filesystem::path> runtime_folder(const std::string& identifier) {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') return runtime;

  // Under the shared temp folder anyone may have created the folder first: use it only
  // when it is a real folder of this user that nobody else can enter.
  std::error_code ec;
  auto folder = std::filesystem::temp_directory_path(ec);
  if (ec) folder = "/tmp";
  folder /= identifier + "-" + std::to_string(getuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat st{};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0)
    return std::nullopt;
  return folder;
}

LockAttempt try_lock(const std::filesystem::path& file) {
  // Close-on-exec: a child process (the web view's helpers) must not inherit the lock.
  LockAttempt attempt{UniqueFd(open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)), LockState::unavailable};
  if (!attempt.fd) return attempt;
  if (flock(attempt.fd.get(), LOCK_EX | LOCK_NB) == 0)
    attempt.state = LockState::taken;
  else if (errno == EWOULDBLOCK)
    attempt.state = LockState::held_elsewhere;
  return attempt;
}

void unlock(UniqueFd& lock) {
  if (lock) flock(lock.get(), LOCK_UN);
  lock.reset();
}

UniqueFd listen_at(const std::filesystem::path& path) {
  const auto address = socket_address(path);
  if (!address) return {};
  UniqueFd s(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!s) return {};
  unlink(path.c_str());  // a socket file left by an instance that ended without cleaning up
  if (bind(s.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) return {};
  if (listen(s.get(), SOMAXCONN) != 0) return {};
  return s;
}

bool alias_socket(const std::filesystem::path& socket, const std::filesystem::path& alias) {
  unlink(alias.c_str());
  // Relative, so the alias keeps working in a folder reached by another path.
  return symlink(socket.filename().c_str(), alias.c_str()) == 0;
}

UniqueFd connect_to(const std::filesystem::path& path, std::chrono::steady_clock::time_point deadline) {
  const auto address = socket_address(path);
  if (!address) return {};
  UniqueFd s(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s || !limit_to(s.get(), deadline)) return {};
  while (connect(s.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
    if (errno != EINTR || !limit_to(s.get(), deadline)) return {};
  return s;
}

Delivery send_and_wait(int socket, std::uint32_t kind, std::string_view payload,
                       std::chrono::steady_clock::time_point deadline) {
  // A timed-out call fails with EAGAIN; anything else means the peer is gone.
  const auto failed = [] { return errno == EAGAIN || errno == EWOULDBLOCK ? Delivery::unanswered : Delivery::refused; };
  const std::string message = frame(kind, payload);
  for (std::size_t sent = 0; sent < message.size();) {
    if (!limit_to(socket, deadline)) return Delivery::unanswered;
    // MSG_NOSIGNAL: an instance that closed the connection must not kill this launch.
    const ssize_t n = send(socket, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno != EINTR) return failed();
    if (n > 0) sent += static_cast<std::size_t>(n);
  }
  for (;;) {
    if (!limit_to(socket, deadline)) return Delivery::unanswered;
    char ack = 0;
    const ssize_t n = recv(socket, &ack, 1, 0);
    if (n == 1) return Delivery::acknowledged;
    if (n == 0) return Delivery::refused;
    if (errno != EINTR) return failed();
  }
}

void acknowledge(int socket) {
  const char ack = 1;
  (void)send(socket, &ack, 1, MSG_NOSIGNAL);
}

std::string frame(std::uint32_t kind, std::string_view payload) {
  std::string out;
  out.reserve(frame_header_size + payload.size());
  put_le32(out, kind);
  put_le32(out, static_cast<std::uint32_t>(payload.size()));
  out.append(payload);
  return out;
}

FrameRead parse_frame(std::string_view received, std::size_t largest_payload) {
  if (received.size() < frame_header_size) return {FrameRead::incomplete};
  const std::uint32_t length = get_le32(received.substr(4));
  if (length > largest_payload) return {FrameRead::too_long};
  if (received.size() - frame_header_size < length) return {FrameRead::incomplete};
  return {FrameRead::complete, Frame{get_le32(received), received.substr(frame_header_size, length)}};
}

}  // namespace posix
}  // namespace ravelin
