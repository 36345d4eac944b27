// The Linux channel end to end, in one process: flock locks conflict between separate
// opens of the file, so two channels here behave like two launches.

#include "port/instance_channel.hpp"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "instance/handoff.hpp"
#include "support/temp_dir.hpp"

namespace ravelin {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
namespace fs = std::filesystem;

const std::string id = "test.instance";

// Runs the GLib default main context on a thread, as the first instance's loop does.
class LoopThread {
 public:
  LoopThread() : loop_(g_main_loop_new(nullptr, FALSE)), thread_([this] { g_main_loop_run(loop_); }) {}
  ~LoopThread() {
    while (!g_main_loop_is_running(loop_)) std::this_thread::yield();
    g_main_loop_quit(loop_);
    thread_.join();
    g_main_loop_unref(loop_);
  }

 private:
  GMainLoop* loop_;
  std::thread thread_;
};

// What the first instance received, on its loop thread.
struct Received {
  std::mutex mutex;
  std::vector<std::string> payloads;
  InstanceChannel::Receiver receiver() {
    return [this](std::string_view p) {
      std::lock_guard lock(mutex);
      payloads.emplace_back(p);
    };
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex);
    return std::exchange(payloads, {});
  }
};

int socket_at(const fs::path& path, bool do_connect) {
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  auto* a = reinterpret_cast<const sockaddr*>(&address);
  const int rc = do_connect ? connect(s, a, sizeof address) : bind(s, a, sizeof address);
  if (rc != 0) {
    close(s);
    return -1;
  }
  return s;
}

// Waits up to `limit` for the instance to end the connection; true when it did so
// without answering.
bool dropped_unanswered(int s, std::chrono::milliseconds limit) {
  const auto us = std::chrono::microseconds(limit).count();
  const timeval tv{static_cast<time_t>(us / 1'000'000), static_cast<suseconds_t>(us % 1'000'000)};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char byte = 0;
  const ssize_t n = recv(s, &byte, 1, 0);
  return n == 0 || (n < 0 && errno == ECONNRESET);
}

// CPU time the whole process spends while the calling thread sleeps for `interval`.
std::chrono::duration<double> cpu_time_over(std::chrono::milliseconds interval) {
  const auto cpu = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::chrono::duration<double>(t.tv_sec + t.tv_nsec * 1e-9);
  };
  const auto before = cpu();
  std::this_thread::sleep_for(interval);
  return cpu() - before;
}

std::string frame(std::uint32_t kind, std::uint32_t length, std::string_view body) {
  std::string out;
  for (const std::uint32_t v : {kind, length})
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(v >> shift & 0xFF);
  return out.append(body);
}

bool can_connect(const fs::path& path) {
  const int s = socket_at(path, true);
  if (s >= 0) close(s);
  return s >= 0;
}

class InstanceChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("DISPLAY");
  }
  // Holds the lock as another instance would.
  int hold_lock() {
    const int fd = open(lock_file().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    return fd;
  }
  // A socket file that no one listens on, as a killed instance leaves it.
  void leave_stale_socket() {
    const int s = socket_at(socket_file(), false);
    ASSERT_GE(s, 0);
    close(s);
    ASSERT_TRUE(fs::exists(socket_file()));
  }
  fs::path lock_file() const { return dir.path() / (id + "-sim"); }
  fs::path socket_file() const { return dir.path() / (id + "-siw"); }

  testing::TempDir dir;
  Received received;
};

TEST_F(InstanceChannelTest, LaterLaunchHandsOffToTheRunningInstance) {
  auto first = make_instance_channel();
  ASSERT_EQ(first->acquire(id, "", received.receiver()), InstanceRole::first);
  LoopThread loop;

  const std::string payload = encode_handoff_payload("/w", std::vector<std::string>{"app", "--flag"});
  auto later = make_instance_channel();
  EXPECT_EQ(later->acquire(id, payload, [](std::string_view) { ADD_FAILURE() << "a later launch received"; }),
            InstanceRole::handed_off);
  // The acknowledgement comes after the running instance handled the message.
  EXPECT_EQ(received.take(), std::vector<std::string>{payload});
}

TEST_F(InstanceChannelTest, AChannelThatStopsAnsweringKeepsTheLockUntilItGoes) {
  auto first = make_instance_channel();
  ASSERT_EQ(first->acquire(id, "", received.receiver()), InstanceRole::first);
  EXPECT_TRUE(fs::exists(socket_file()));
  first->stop_answering();
  EXPECT_FALSE(fs::exists(socket_file()));
  EXPECT_EQ(make_instance_channel()->acquire(id, "|app\0"s, {}), InstanceRole::independent);

  first.reset();
  EXPECT_EQ(make_instance_channel()->acquire(id, "", {}), InstanceRole::first);
}

// A running instance that cannot take the hand-off leaves the later launch to run on its
// own: nothing was handed over, so nothing may report that it was.
TEST_F(InstanceChannelTest, UnreachableRunningInstanceMeansIndependent) {
  enum class Listener { none, stale_socket, closes_unanswered };
  struct Case {
    const char* name;
    Listener listener;
  };
  const Case cases[] = {
      {"no socket file", Listener::none},
      {"stale socket file", Listener::stale_socket},
      {"connection closed without an answer", Listener::closes_unanswered},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int lock = hold_lock();
    if (c.listener == Listener::stale_socket) leave_stale_socket();
    std::thread instance;
    const int listener = c.listener == Listener::closes_unanswered ? socket_at(socket_file(), false) : -1;
    if (listener >= 0) {
      ASSERT_EQ(listen(listener, 4), 0);
      instance = std::thread([listener] {
        const int accepted = accept(listener, nullptr, nullptr);
        std::this_thread::sleep_for(50ms);  // the message has arrived: close with it unread
        close(accepted);
      });
    }
    auto later = make_instance_channel();
    EXPECT_EQ(later->acquire(id, "|app\0"s, received.receiver()), InstanceRole::independent);
    if (instance.joinable()) instance.join();
    if (listener >= 0) close(listener);
    later.reset();
    close(lock);
    fs::remove(socket_file());
  }
}

TEST_F(InstanceChannelTest, FirstInstanceReplacesAStaleSocket) {
  leave_stale_socket();
  ASSERT_FALSE(can_connect(socket_file()));
  auto first = make_instance_channel();
  ASSERT_EQ(first->acquire(id, "", received.receiver()), InstanceRole::first);
  EXPECT_TRUE(can_connect(socket_file()));
}

TEST_F(InstanceChannelTest, SenderGivesUpWhenNoAcknowledgementComes) {
  // Another instance holds the lock and listens but never answers.
  const int lock = hold_lock();
  const int listener = socket_at(socket_file(), false);
  ASSERT_EQ(listen(listener, 4), 0);

  const auto wait = 300ms;
  auto later = make_instance_channel(wait);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(later->acquire(id, "|app\0"s, received.receiver()), InstanceRole::handed_off);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, wait);
  EXPECT_LT(waited, handoff_wait) << "waited " << std::chrono::duration<double>(waited).count() << " s";
  close(listener);
  close(lock);
}

// The bytes on the socket are an interface between builds of the program.
TEST_F(InstanceChannelTest, WireMessages) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // written one after another, with a pause between
    std::vector<std::string> delivered;
  };
  const Case cases[] = {
      {"hand-off in pieces", {"\x06\x06\x00\x00\x05\x00"s, "\x00\x00/w|a\0"s}, {"/w|a\0"s}},
      {"another kind: acknowledged, ignored", {"\x07\x00\x00\x00\x02\x00\x00\x00x\0"s}, {}},
  };
  auto first = make_instance_channel();
  ASSERT_EQ(first->acquire(id, "", received.receiver()), InstanceRole::first);
  LoopThread loop;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int s = socket_at(socket_file(), true);
    ASSERT_GE(s, 0);
    const timeval limit{5, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    for (const auto& piece : c.pieces) {
      ASSERT_EQ(send(s, piece.data(), piece.size(), MSG_NOSIGNAL), static_cast<ssize_t>(piece.size()));
      std::this_thread::sleep_for(50ms);
    }
    char ack = 0;
    EXPECT_EQ(recv(s, &ack, 1, 0), 1);
    EXPECT_EQ(ack, 1);
    close(s);
    EXPECT_EQ(received.take(), c.delivered);
  }
}

// What arrives on the socket is not trusted: a connection that does not carry a hand-off
// is closed, unanswered, and takes nothing from the next launch.
TEST_F(InstanceChannelTest, ConnectionsWithoutAHandOffAreDroppedUnanswered) {
  struct Case {
    const char* name;
    std::string bytes;
    bool then_shut = false;  // the peer shuts its side after writing
  };
  const Case cases[] = {
      {"not a hand-off at all", "GET / HTTP/1.1\r\nHost: x\r\n\r\n"},
      {"announces more than any command line", frame(1542, 0xFFFFFFF0u, "/w|app")},
      {"cut short, then shut", frame(1542, 100, "/w|a"), true},
      {"cut short, then silent", frame(1542, 100, "/w|a")},
      {"silent", ""},
  };
  auto first = make_instance_channel();
  ASSERT_EQ(first->acquire(id, "", received.receiver()), InstanceRole::first);
  LoopThread loop;
  std::vector<int> sockets;
  for (const auto& c : cases) {
    const int s = socket_at(socket_file(), true);
    ASSERT_GE(s, 0);
    ASSERT_EQ(send(s, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.bytes.size()));
    if (c.then_shut) shutdown(s, SHUT_WR);
    sockets.push_back(s);
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_TRUE(dropped_unanswered(sockets[i], 5s));
    close(sockets[i]);
  }
  EXPECT_TRUE(received.take().empty());

  const std::string payload = encode_handoff_payload("/w", std::vector<std::string>{"app"});
  EXPECT_EQ(make_instance_channel()->acquire(id, payload, {}), InstanceRole::handed_off);
  EXPECT_EQ(received.take(), std::vector<std::string>{payload});
}

// One instance per desktop: another desktop of this user is another session, whose
// user cannot see this one's window. Launches that name any display of the same desktop
// meet, however they name it. How a launch was started (a desktop's menu often
// gives no session id, a terminal does) must not keep two launches apart.
TEST_F(InstanceChannelTest, LaunchesMeetOnlyOnTheSameDisplay) {
  struct Environment {
    const char* wayland;
    const char* x;
    const char* session;
  };
  struct Case {
    const char* name;
    Environment first, later;
    InstanceRole role;
  };
  const Case cases[] = {
      {"same X display, screen named or not", {nullptr, ":0", "2"}, {nullptr, ":0.0", "2"}, InstanceRole::handed_off},
      {"menu launch and terminal launch", {nullptr, ":0", nullptr}, {nullptr, ":0", "c2"}, InstanceRole::handed_off},
      {"another X display", {nullptr, ":0", "2"}, {nullptr, ":1", "2"}, InstanceRole::first},
      {"another Wayland display and another X one", {"wayland-0", ":0", "2"}, {"wayland-1", ":1", "2"}, InstanceRole::first},
      // A Wayland desktop names itself both ways; a launch from an X11 program, or one
      // that names the socket in full, reaches the same desktop.
      {"Wayland desktop, later launch by its X display", {"wayland-1", ":1", "2"}, {nullptr, ":1.0", "2"}, InstanceRole::handed_off},
      {"Wayland desktop, later launch by both names", {nullptr, ":1", "2"}, {"wayland-1", ":1", "2"}, InstanceRole::handed_off},
      {"socket named in full", {"wayland-1", ":1", "2"}, {"@runtime/wayland-1", nullptr, "2"}, InstanceRole::handed_off},
      {"socket named in full first", {"@runtime/wayland-1", nullptr, "2"}, {"wayland-1", ":1", "2"}, InstanceRole::handed_off},
      {"socket through another path", {"wayland-1", nullptr, "2"}, {"@runtime/./wayland-1", nullptr, "2"}, InstanceRole::handed_off},
      {"another Wayland socket by path", {"wayland-1", nullptr, "2"}, {"@runtime/wayland-2", nullptr, "2"}, InstanceRole::first},
  };
  // "@runtime/" stands for the runtime folder, which a desktop may name in full.
  const auto enter = [this](const Environment& e) {
    std::string wayland = e.wayland ? e.wayland : "";
    if (wayland.starts_with("@runtime/")) wayland = (dir.path() / wayland.substr(9)).string();
    for (const auto& [name, value] : {std::pair{"WAYLAND_DISPLAY", e.wayland ? wayland.c_str() : nullptr}, {"DISPLAY", e.x}, {"XDG_SESSION_ID", e.session}})
      value ? setenv(name, value, 1) : unsetenv(name);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    enter(c.first);
    auto first = make_instance_channel();
    ASSERT_EQ(first->acquire(id, "", received.receiver()), InstanceRole::first);
    LoopThread loop;
    enter(c.later);
    EXPECT_EQ(make_instance_channel(1s)->acquire(id, "|app\0"s, {}), c.role);
    EXPECT_EQ(received.take().size(), c.role == InstanceRole::handed_off ? 1u : 0u);
  }
  unsetenv("XDG_SESSION_ID");
}

// Once the process is out of descriptors a waiting connection cannot be taken, and the
// listening socket stays readable: the loop must wait, not try again at once. A crowd
// of connections that never speak must not keep a real launch waiting either.
TEST_F(InstanceChannelTest, RunningOutOfDescriptorsNeitherSpinsNorStopsHandOffs) {
  auto first = make_instance_channel();
  ASSERT_EQ(first->acquire(id, "", received.receiver()), InstanceRole::first);
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) {
    idle.push_back(socket_at(socket_file(), true));
    ASSERT_GE(idle.back(), 0);
  }
  rlimit original{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
  int highest = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) highest = std::max(highest, std::stoi(entry.path().filename()));
  rlimit scarce = original;
  scarce.rlim_cur = static_cast<rlim_t>(highest + 1);  // no descriptor beyond those open now
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &scarce), 0);
  {
    LoopThread loop;
    std::this_thread::sleep_for(200ms);
    const auto busy = cpu_time_over(1s);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &original), 0);
    EXPECT_LT(busy.count(), 0.1) << "CPU seconds in one second with no descriptor left";

    const std::string payload = encode_handoff_payload("/w", std::vector<std::string>{"app"});
    EXPECT_EQ(make_instance_channel(2s)->acquire(id, payload, {}), InstanceRole::handed_off);
    EXPECT_EQ(received.take(), std::vector<std::string>{payload});
  }
  setrlimit(RLIMIT_NOFILE, &original);
  for (const int s : idle) close(s);
}

// Without $XDG_RUNTIME_DIR the lock and socket live in a per-user folder under the temp
// folder, which must be this user's and private.
TEST_F(InstanceChannelTest, FallbackFolderMustBePrivate) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    bool used;
  };
  const Case cases[] = {
      {"created when missing", [](const fs::path&) {}, true},
      {"existing private folder", [](const fs::path& f) { ASSERT_EQ(mkdir(f.c_str(), 0700), 0); }, true},
      {"open to others", [](const fs::path& f) {
         ASSERT_EQ(mkdir(f.c_str(), 0700), 0);
         ASSERT_EQ(chmod(f.c_str(), 0755), 0);
       }, false},
      {"a symbolic link", [this](const fs::path& f) {
         fs::create_directory(dir.path() / "elsewhere");
         fs::permissions(dir.path() / "elsewhere", fs::perms::owner_all);
         fs::create_directory_symlink(dir.path() / "elsewhere", f);
       }, false},
      {"someone else's", [](const fs::path& f) {
         if (getuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
         ASSERT_EQ(mkdir(f.c_str(), 0700), 0);
         ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0);
       }, false},
  };
  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", dir.path().c_str(), 1);
  const fs::path folder = dir.path() / (id + "-" + std::to_string(getuid()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::remove_all(dir.path() / "elsewhere");
    c.prepare(folder);
    auto first = make_instance_channel();
    EXPECT_EQ(first->acquire(id, "", received.receiver()), InstanceRole::first);
    EXPECT_EQ(fs::exists(folder / (id + "-siw")), c.used);
    EXPECT_EQ(fs::exists(folder / (id + "-sim")), c.used);
    if (c.used) {
      EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    }
  }
}

}  // namespace
}  // namespace ravelin
