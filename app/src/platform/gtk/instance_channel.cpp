// The Linux channel: the lock is a flock on "<name>-sim" in the per-user runtime folder;
// the first instance listens on the Unix socket "<name>-siw" beside it, watched by the
// GLib default main context, which the toolkit's loop runs. The watch needs neither GTK
// nor WebKit, and a later launch uses plain sockets, so it never starts either.

#include <cerrno>
#include <cstdlib>
#include <list>
#include <memory>

#include <glib-unix.h>
#include <glib.h>
#include <sys/socket.h>
#include <unistd.h>

#include "instance/display_key.hpp"
#include "instance/handoff.hpp"
#include "platform/instance_channel.hpp"
#include "platform/posix/instance_ipc.hpp"

namespace ravelin {
namespace {

using posix::UniqueFd;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class GlibInstanceChannel final : public InstanceChannel {
 public:
  explicit GlibInstanceChannel(std::chrono::milliseconds wait) : wait_(wait) {}
  ~GlibInstanceChannel() override {
    stop_answering();
    posix::unlock(lock_);
  }

  InstanceRole acquire(const std::string& identifier, std::string_view payload, Receiver receiver) override;
  void stop_answering() override;

 private:
  // One accepted connection, read without blocking the loop until its message is whole.
  struct Connection {
    GlibInstanceChannel* owner;
    UniqueFd fd;
    guint source = 0;
    std::string received;
    ~Connection() {
      if (source) g_source_remove(source);
    }
  };

  static gboolean on_incoming(gint fd, GIOCondition, gpointer self);
  static gboolean on_readable(gint fd, GIOCondition, gpointer connection);
  // Handles what `c` has received; true when the connection is finished with.
  bool serve(Connection& c, bool closed_by_peer);
  void drop(Connection& c);

  std::chrono::milliseconds wait_;
  UniqueFd lock_;
  std::filesystem::path socket_path_;
  UniqueFd listener_;
  guint listener_source_ = 0;
  std::list<std::unique_ptr<Connection>> connections_;
  Receiver receiver_;
};

InstanceRole GlibInstanceChannel::acquire(const std::string& identifier, std::string_view payload, Receiver receiver) {
  // A folder or lock file that cannot be used counts as a first start without a lock;
  // such an instance cannot be reached, so later launches run on their own.
  const auto folder = posix::runtime_folder(identifier);
  if (!folder) return InstanceRole::first;
  const std::string key = display_key(environment("WAYLAND_DISPLAY"), environment("DISPLAY"));
  const std::string name = key.empty() ? identifier : identifier + "@" + key;
  auto lock = posix::try_lock(*folder / (name + "-sim"));
  lock_ = std::move(lock.fd);
  const auto socket_path = *folder / (name + "-siw");

  switch (lock.state) {
    case posix::LockState::unavailable:
      return InstanceRole::first;
    case posix::LockState::taken:
      listener_ = posix::listen_at(socket_path);
      if (listener_) {
        socket_path_ = socket_path;
        receiver_ = std::move(receiver);
        listener_source_ = g_unix_fd_add(listener_.get(), G_IO_IN, &on_incoming, this);
      }
      return InstanceRole::first;
    case posix::LockState::held_elsewhere:
      break;
  }

  const auto deadline = std::chrono::steady_clock::now() + wait_;
  const UniqueFd connection = posix::connect_to(socket_path, deadline);
  if (!connection) return InstanceRole::independent;
  switch (posix::send_and_wait(connection.get(), HANDOFF_DATA_KIND, payload, deadline)) {
    case posix::Delivery::acknowledged:
    case posix::Delivery::unanswered:  // it has been asked; a hung instance is not waited for
      return InstanceRole::handed_off;
    case posix::Delivery::refused:  // it is ending and took nothing
      break;
  }
  return InstanceRole::independent;
}

void GlibInstanceChannel::stop_answering() {
  // Unlinked first, so no new launch connects; closing the listener then ends the
  // connections still queued, and their launches run on their own.
  if (!socket_path_.empty()) unlink(socket_path_.c_str());
  socket_path_.clear();
  if (listener_source_) g_source_remove(listener_source_);
  listener_source_ = 0;
  connections_.clear();
  listener_.reset();
  receiver_ = nullptr;
}

gboolean GlibInstanceChannel::on_incoming(gint fd, GIOCondition, gpointer self) {
  auto* channel = static_cast<GlibInstanceChannel*>(self);
  for (;;) {
    UniqueFd accepted(accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!accepted) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return G_SOURCE_CONTINUE;  // EAGAIN: every pending connection is taken
    }
    auto& c = *channel->connections_.emplace_back(std::make_unique<Connection>(channel, std::move(accepted)));
    c.source = g_unix_fd_add(c.fd.get(), GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), &on_readable, &c);
  }
}

gboolean GlibInstanceChannel::on_readable(gint fd, GIOCondition, gpointer connection) {
  auto& c = *static_cast<Connection*>(connection);
  char buffer[4096];
  bool closed_by_peer = false;
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      c.received.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    closed_by_peer = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    break;
  }
  if (!c.owner->serve(c, closed_by_peer)) return G_SOURCE_CONTINUE;
  c.source = 0;  // returning G_SOURCE_REMOVE removes it
  c.owner->drop(c);
  return G_SOURCE_REMOVE;
}

constexpr std::size_t largest_handoff = std::size_t{8} << 20;  // above any command-line limit

bool GlibInstanceChannel::serve(Connection& c, bool closed_by_peer) {
  const auto message = posix::parse_frame(c.received);
  // A working directory and a command line fit in far less; a longer message is not
  // one of ours, and is not buffered without end.
  if (!message) return closed_by_peer || c.received.size() > largest_handoff;
  // A message of another kind is acknowledged and ignored.
  if (message->kind == HANDOFF_DATA_KIND && receiver_) receiver_(message->payload);
  posix::acknowledge(c.fd.get());
  return true;
}

void GlibInstanceChannel::drop(Connection& c) {
  connections_.remove_if([&c](const auto& p) { return p.get() == &c; });
}

}  // namespace

std::unique_ptr<InstanceChannel> make_instance_channel(std::chrono::milliseconds wait) {
  return std::make_unique<GlibInstanceChannel>(wait);
}

}  // namespace ravelin
