#pragma once
// The application: plug-ins in registration order, the embedded context, the windows,
// the task pool and the bridge, driven by a backend's Port.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "shell/embedded_context.hpp"
#include "shell/page_objects.hpp"
#include "shell/plugin.hpp"
#include "port/port.hpp"
#include "shell/task_pool.hpp"
#include "port/window.hpp"

namespace ravelin {

class Bridge;

class App {
 public:
  class Builder {
   public:
    // Registration order is binding: set-up and every event go in this order.
    Builder& plugin(std::unique_ptr<Plugin> plugin);

    // Builds the shell from the context and runs it on the calling (main) thread.
    // Returns the exit status once the loop has ended (0 after a normal close, or after
    // a set-up that ended the process), or an error raised before the loop ran.
    Result<int> run(EmbeddedContext context, Port& port, std::vector<std::string> args = {});

   private:
    std::vector<std::unique_ptr<Plugin>> plugins_;
  };

  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const EmbeddedContext& context() const { return context_; }
  const ShellConfig& config() const { return context_.config; }
  Port& port() { return port_; }
  TaskPool& tasks() { return tasks_; }
  Bridge& bridge() { return *bridge_; }
  // What pages have made.
  PageObjects& page_objects() { return page_objects_; }
  // The command line of this launch, as bytes, program name first.
  const std::vector<std::string>& args() const { return args_; }

  // Registered plug-ins, in registration order.
  std::vector<Plugin*> plugins() const;

  std::shared_ptr<Window> window(std::string_view label) const;
  std::vector<std::shared_ptr<Window>> windows() const;

 private:
  App(EmbeddedContext context, Port& port, std::vector<std::unique_ptr<Plugin>> plugins,
      std::vector<std::string> args);

  Result<int> run();
  void on_ready();
  // The plug-ins' exit steps and the clean-up, once: when the loop has ended, or before
  // it when the session ends.
  void end_in_order();
  Status create_window(const WindowSpec& definition);
  std::vector<std::string> page_scripts() const;

  EmbeddedContext context_;
  Port& port_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::vector<std::string> args_;
  std::unique_ptr<Bridge> bridge_;
  // After the bridge: the pool's workers use it until they are joined.
  TaskPool tasks_;
  PageObjects page_objects_;
  bool started_ = false;  // the ready step created the windows
  bool ended_ = false;    // the exit steps have run
  mutable std::mutex windows_mutex_;
  std::vector<std::shared_ptr<Window>> windows_;
};

}  // namespace ravelin
