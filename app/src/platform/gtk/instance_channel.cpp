// The Linux channel: the lock is a flock on "<name>-sim" in the per-user runtime folder,
// one for each name of the desktop (instance/display_key.hpp); the first instance listens
// on the Unix socket "<name>-siw" beside each, watched by the GLib default main context,
// which the toolkit's loop runs. The watch needs neither GTK nor WebKit, and a later
// launch uses plain sockets, so it never starts either.
//
// Whatever connects is read without trust and at bounded cost to the loop: a message is
// bounded in size, a connection in lifetime, their number too, and a failing accept
// (out of descriptors) pauses taking connections instead of trying again at once.

#include <cerrno>
#include <cstdlib>
#include <list>
#include <memory>
#include <vector>

#include <glib-unix.h>
#include <glib.h>
#include <sys/socket.h>
#include <unistd.h>

#include "instance/display_key.hpp"
#include "port/instance_channel.hpp"
#include "platform/posix/instance_ipc.hpp"

namespace ravelin {
namespace {

using posix::UniqueFd;

// The longest message taken. Linux gives a program at most a quarter of its stack limit
// for arguments and environment together (2 MiB by default) and never more than 6 MiB,
// and a Windows command line holds 32,767 characters: a longer message is not a hand-off.
constexpr std::size_t largest_handoff = std::size_t{8} << 20;
// A later launch writes its message as soon as it is connected; a connection still
// without a whole message after this long is dropped.
constexpr guint connection_lifetime_ms = 2000;
// Connections held at once. Later launches rarely come more than a few at a time; when
// more arrive, the oldest gives way, so idle connections cannot shut out a real launch.
constexpr std::size_t most_connections = 64;
// How long taking connections pauses after accept fails for want of descriptors or
// memory: the connection stays queued, so trying again at once would spin.
constexpr guint accept_pause_ms = 100;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A full path with its links resolved, so that a folder reached through a link is known
// as itself; anything else as it is.
std::string real_path(const std::string& path) {
  if (!path.starts_with('/')) return path;
  std::error_code error;
  const auto resolved = std::filesystem::weakly_canonical(path, error);
  return error ? path : resolved.string();
}

class NativeInstanceChannel final : public InstanceChannel {
 public:
  explicit NativeInstanceChannel(std::chrono::milliseconds wait) : wait_(wait) {}
  ~NativeInstanceChannel() override {
    stop_answering();
    release_locks();
  }

  InstanceRole acquire(const std::string& identifier, std::string_view payload, Receiver receiver) override;
  void stop_answering() override;

 private:
  InstanceRole hand_off(const std::filesystem::path& socket_path, std::string_view payload);
  void release_locks();
  // One accepted connection, read without blocking the loop until its message is whole.
  struct Connection {
    NativeInstanceChannel* owner;
    UniqueFd fd;
    std::string received;
    guint watch = 0, expiry = 0;
    ~Connection() {
      if (watch) g_source_remove(watch);
      if (expiry) g_source_remove(expiry);
    }
  };

  static gboolean on_incoming(gint fd, GIOCondition, gpointer self);
  static gboolean on_accept_resumed(gpointer self);
  static gboolean on_readable(gint fd, GIOCondition, gpointer connection);
  static gboolean on_expired(gpointer connection);
  void watch_listener();
  void take(UniqueFd accepted);
  // Reads what has arrived and answers a whole message; true when `c` is finished with.
  bool read_from(Connection& c);
  void drop(Connection& c);

  std::chrono::milliseconds wait_;
  std::vector<UniqueFd> locks_;
  std::vector<std::filesystem::path> socket_paths_;
  UniqueFd listener_;
  guint listener_watch_ = 0, accept_pause_ = 0;
  std::list<std::unique_ptr<Connection>> connections_;
  Receiver receiver_;
};

InstanceRole NativeInstanceChannel::acquire(const std::string& identifier, std::string_view payload, Receiver receiver) {
  // A folder or lock file that cannot be used counts as a first start without a lock;
  // such an instance cannot be reached, so later launches run on their own.
  const auto folder = posix::runtime_folder(identifier);
  if (!folder) return InstanceRole::first;

  // One lock per name of the desktop, taken in one order by every launch: the instance
  // that holds them all answers at each name, and a launch that finds any one held hands
  // off to its holder, so that launches naming the desktop differently meet.
  std::vector<std::string> names;
  for (const auto& key : display_keys(real_path(environment("WAYLAND_DISPLAY")), environment("DISPLAY"),
                                      real_path(folder->string())))
    names.push_back(identifier + "@" + key);
  if (names.empty()) names.push_back(identifier);

  std::vector<std::filesystem::path> answered_at;
  for (const auto& name : names) {
    auto lock = posix::try_lock(*folder / (name + "-sim"));
    const auto socket_path = *folder / (name + "-siw");
    switch (lock.state) {
      case posix::LockState::unavailable:
        continue;
      case posix::LockState::taken:
        locks_.push_back(std::move(lock.fd));
        answered_at.push_back(socket_path);
        continue;
      case posix::LockState::held_elsewhere:
        break;
    }
    // Another instance holds this name: the names taken so far are let go, as an
    // instance that does not hand off runs on its own and owns nothing.
    release_locks();
    return hand_off(socket_path, payload);
  }
  if (answered_at.empty()) return InstanceRole::first;

  listener_ = posix::listen_at(answered_at.front());
  if (!listener_) return InstanceRole::first;
  socket_paths_.push_back(answered_at.front());
  for (auto alias = answered_at.begin() + 1; alias != answered_at.end(); ++alias)
    if (posix::alias_socket(answered_at.front(), *alias)) socket_paths_.push_back(*alias);
  receiver_ = std::move(receiver);
  watch_listener();
  return InstanceRole::first;
}

InstanceRole NativeInstanceChannel::hand_off(const std::filesystem::path& socket_path, std::string_view payload) {
  const auto deadline = std::chrono::steady_clock::now() + wait_;
  const UniqueFd connection = posix::connect_to(socket_path, deadline);
  if (!connection) return InstanceRole::independent;
  switch (posix::send_and_wait(connection.get(), HANDOFF_DATA_KIND, payload, deadline)) {
    case posix::Delivery::acknowledged:
    case posix::Delivery::unanswered:  // asked, but it may be hung: waiting longer would not help
      return InstanceRole::handed_off;
    case posix::Delivery::refused:  // it is ending and took nothing
      break;
  }
  return InstanceRole::independent;
}

void NativeInstanceChannel::release_locks() {
  for (auto& lock : locks_) posix::unlock(lock);
  locks_.clear();
}

void NativeInstanceChannel::stop_answering() {
  // Unlinked first, so no new launch connects; closing the listener then ends the
  // connections still queued, and their launches run on their own.
  for (const auto& path : socket_paths_) unlink(path.c_str());
  socket_paths_.clear();
  if (listener_watch_) g_source_remove(listener_watch_);
  if (accept_pause_) g_source_remove(accept_pause_);
  listener_watch_ = accept_pause_ = 0;
  connections_.clear();
  listener_.reset();
  receiver_ = nullptr;
}

void NativeInstanceChannel::watch_listener() {
  listener_watch_ = g_unix_fd_add(listener_.get(), G_IO_IN, &on_incoming, this);
}

gboolean NativeInstanceChannel::on_incoming(gint fd, GIOCondition, gpointer self) {
  auto* channel = static_cast<NativeInstanceChannel*>(self);
  // A bounded batch, so that a stream of connections cannot hold the loop here.
  for (std::size_t taken = 0; taken < most_connections;) {
    UniqueFd accepted(accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (accepted) {
      channel->take(std::move(accepted));
      ++taken;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      break;  // every pending connection is taken
    } else if (errno != EINTR && errno != ECONNABORTED) {
      channel->listener_watch_ = 0;
      channel->accept_pause_ = g_timeout_add(accept_pause_ms, &on_accept_resumed, channel);
      return G_SOURCE_REMOVE;
    }
  }
  return G_SOURCE_CONTINUE;
}

gboolean NativeInstanceChannel::on_accept_resumed(gpointer self) {
  auto* channel = static_cast<NativeInstanceChannel*>(self);
  channel->accept_pause_ = 0;
  channel->watch_listener();
  return G_SOURCE_REMOVE;
}

void NativeInstanceChannel::take(UniqueFd accepted) {
  auto c = std::make_unique<Connection>(this, std::move(accepted));
  if (read_from(*c)) return;  // the whole message was there already
  if (connections_.size() == most_connections) connections_.pop_front();
  c->watch = g_unix_fd_add(c->fd.get(), GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), &on_readable, c.get());
  c->expiry = g_timeout_add(connection_lifetime_ms, &on_expired, c.get());
  connections_.push_back(std::move(c));
}

gboolean NativeInstanceChannel::on_readable(gint, GIOCondition, gpointer connection) {
  auto& c = *static_cast<Connection*>(connection);
  if (!c.owner->read_from(c)) return G_SOURCE_CONTINUE;
  c.watch = 0;  // returning G_SOURCE_REMOVE removes it
  c.owner->drop(c);
  return G_SOURCE_REMOVE;
}

gboolean NativeInstanceChannel::on_expired(gpointer connection) {
  auto& c = *static_cast<Connection*>(connection);
  c.expiry = 0;  // returning G_SOURCE_REMOVE removes it
  c.owner->drop(c);
  return G_SOURCE_REMOVE;
}

bool NativeInstanceChannel::read_from(Connection& c) {
  char buffer[16384];
  for (;;) {
    const ssize_t n = recv(c.fd.get(), buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // Closed or failed before the message was whole: dropped. Nothing more yet: wait.
    if (n <= 0) return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    c.received.append(buffer, static_cast<std::size_t>(n));
    const auto read = posix::parse_frame(c.received, largest_handoff);
    if (read.state == posix::FrameRead::too_long) return true;  // not a hand-off: dropped unanswered
    if (read.state == posix::FrameRead::complete) {
      // A message of another kind is acknowledged and ignored.
      if (read.frame.kind == HANDOFF_DATA_KIND && receiver_) receiver_(read.frame.payload);
      posix::acknowledge(c.fd.get());
      return true;
    }
  }
}

void NativeInstanceChannel::drop(Connection& c) {
  connections_.remove_if([&c](const auto& p) { return p.get() == &c; });
}

}  // namespace

std::unique_ptr<InstanceChannel> make_instance_channel(std::chrono::milliseconds wait) {
  return std::make_unique<NativeInstanceChannel>(wait);
}

}  // namespace ravelin
