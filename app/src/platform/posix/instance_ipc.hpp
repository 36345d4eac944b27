#pragma once
// POSIX pieces of the single-instance hand-off: the per-user folder, the lock file, the
// hand-off socket and its framing. Used by the platform channel only.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ravelin::posix {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset();

 private:
  int fd_ = -1;
};

// The folder of the lock and the socket: $XDG_RUNTIME_DIR when it is set, else a
// private (0700) folder of this user under the temp folder, created when missing.
// std::nullopt when the fallback folder exists but is not this user's private folder.
std::optional<std::filesystem::path> runtime_folder(const std::string& identifier);

enum class LockState { taken, held_elsewhere, unavailable };
struct LockAttempt {
  UniqueFd fd;  // open whenever the file could be opened, taken or not
  LockState state = LockState::unavailable;
};
// Tries to take the exclusive lock on `file` without waiting.
LockAttempt try_lock(const std::filesystem::path& file);
void unlock(UniqueFd& lock);

// A listening socket at `path`, replacing whatever file is there (the caller holds the
// lock, so no live instance owns it). Non-blocking. Empty on failure.
UniqueFd listen_at(const std::filesystem::path& path);
// Makes `alias` a second name of the socket at `socket`, which lies in the same folder,
// replacing whatever file is there. False on failure.
bool alias_socket(const std::filesystem::path& socket, const std::filesystem::path& alias);
// Connects to the socket at `path`, waiting at most until `deadline`. Empty when no
// instance listens there.
UniqueFd connect_to(const std::filesystem::path& path, std::chrono::steady_clock::time_point deadline);
enum class Delivery {
  acknowledged,  // the peer handled the message
  unanswered,    // no answer by the deadline: the peer may be hung
  refused,       // the peer closed the connection without an answer
};
// Sends one message and waits for its one-byte acknowledgement until `deadline`.
Delivery send_and_wait(int socket, std::uint32_t kind, std::string_view payload,
                       std::chrono::steady_clock::time_point deadline);
// Acknowledges a handled message; a peer that has gone is ignored.
void acknowledge(int socket);

// A message on the socket: the kind and the payload length, each 4 bytes little-endian,
// then the payload.
std::string frame(std::uint32_t kind, std::string_view payload);
struct Frame {
  std::uint32_t kind;
  std::string_view payload;
};
struct FrameRead {
  enum { incomplete, complete, too_long } state;
  Frame frame{};  // when complete
};
// The message at the start of `received`. too_long as soon as its header announces a
// payload longer than `largest_payload`, so that it is never buffered.
FrameRead parse_frame(std::string_view received, std::size_t largest_payload);

}  // namespace ravelin::posix
