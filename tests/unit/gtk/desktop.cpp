/*
 * Starts the private desktop before the first test, takes it down after the last, and supplies the
 * process and waiting helpers the tests share. Desktop registers itself during static
 * initialisation, so linking this unit in is enough. Its SetUp depends on order: the environment
 * first, then the X server, then GTK, then the window manager, whose readiness is read through
 * GTK's connection. Conditions are awaited with spin_until, which keeps the main context running
 * meanwhile.
 */
#include "unit/gtk/desktop.hpp"

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.hpp"

namespace ravelin::testing {
namespace {

// Returns -1 if the fork fails. A program that cannot be executed shows up only later, as exit
// status 127 of the child.
pid_t spawn(const char* const argv[], int keep_fd) {
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // nothing outlives a test process that crashed
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // Clears close-on-exec, so the descriptor stays open under the same number in the new program.
    if (keep_fd >= 0) fcntl(keep_fd, F_SETFD, 0);
    execvp(argv[0], const_cast<char* const*>(argv));
    _exit(127);
  }
  return pid;
}

// A window manager announces itself with this property on the root window.
bool window_manager_ready() {
  GdkAtom type;
  gint format = 0, length = 0;
  guchar* data = nullptr;
  const bool present = gdk_property_get(
      gdk_get_default_root_window(), gdk_atom_intern_static_string("_NET_SUPPORTING_WM_CHECK"),
      gdk_atom_intern_static_string("WINDOW"), 0, 1, FALSE, &type, &format, &length, &data);
  g_free(data);
  return present && length > 0;
}

class Desktop : public ::testing::Environment {
 public:
  void SetUp() override {
    home_ = std::make_unique<TempDir>();
    const auto& home = home_->path();
    // The empty second part makes HOME the temporary folder itself; the others become folders
    // inside it.
    for (const auto& [name, sub] : {std::pair{"HOME", ""}, {"XDG_CONFIG_HOME", "config"},
                                    {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"},
                                    {"XDG_RUNTIME_DIR", "runtime"}}) {
      std::filesystem::create_directories(home / sub);
      setenv(name, (home / sub).c_str(), 1);
    }
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    setenv("GDK_SCALE", std::to_string(desktop_scale).c_str(), 1);
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    unsetenv("WAYLAND_DISPLAY");

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(desktop_width) + "x" + std::to_string(desktop_height) + "x24";
    // With -displayfd the server picks a free display number and writes it, ended by a newline, to
    // the pipe.
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                          "-nolisten", "tcp", nullptr};
    server_ = spawn(argv, fds[1]);
    // Without closing this end the read below would never see end of file if the server died
    // early; now `number` stays empty and the assertion reports it.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    setenv("DISPLAY", (":" + number).c_str(), 1);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "cannot open display :" << number;

    window_manager_ = start_process({"openbox", "--sm-disable"});
    ASSERT_TRUE(spin_until(window_manager_ready, std::chrono::seconds(10))) << "openbox did not start";
  }

  // Also runs after a SetUp that failed halfway: a pid still at -1 is ignored by stop_process().
  void TearDown() override {
    stop_process(window_manager_);
    stop_process(server_);
    home_.reset();
  }

  const std::filesystem::path& home() const { return home_->path(); }

 private:
  std::unique_ptr<TempDir> home_;
  pid_t server_ = -1;
  pid_t window_manager_ = -1;
};

// GoogleTest owns and deletes the environment. This pointer serves desktop_home(), which is valid
// only between SetUp and TearDown.
Desktop* const desktop =
    static_cast<Desktop*>(::testing::AddGlobalTestEnvironment(new Desktop));

}  // namespace

const std::filesystem::path& desktop_home() { return desktop->home(); }

pid_t start_process(const std::vector<std::string>& argv) {
  std::vector<const char*> args;
  for (const auto& arg : argv) args.push_back(arg.c_str());
  args.push_back(nullptr);
  return spawn(args.data(), -1);
}

void stop_process(pid_t pid) {
  // kill() treats 0 and negative numbers as groups of processes, and -1 as every process it may
  // signal, so a failed fork must not get that far.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

bool run_process(const std::vector<std::string>& argv) {
  const pid_t pid = start_process(argv);
  int status = -1;
  // A matching waitpid() has already reaped the child and its pid may be reused, so stop_process()
  // is called only if the wait ran out.
  const bool ended = spin_until([&] { return waitpid(pid, &status, WNOHANG) == pid; });
  if (!ended) stop_process(pid);
  return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // The iteration does not block, so done() is polled even when no event arrives; the 2 ms sleep
    // keeps an idle wait from using a full core.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return true;
}

void spin_for(std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  spin_until([&] { return std::chrono::steady_clock::now() >= until; });
}

}  // namespace ravelin::testing
