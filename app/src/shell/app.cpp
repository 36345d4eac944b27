#include "shell/app.hpp"

#include <algorithm>
#include <array>
#include <iostream>
#include <utility>

#include "base/timeline.hpp"
#include "shell/bridge.hpp"
#include "shell/z85.hpp"

namespace ravelin {

namespace {

// The pool builds the private origin's answers and runs commands that may block, such as
// starting the system's handler for a link; none of its tasks waits for the loop thread.
// Two workers at least, so that one slow start of a handler does not hold up the
// private origin's answers on a one-core machine.
std::size_t pool_size() { return std::max(2u, std::thread::hardware_concurrency()); }

Result<std::string> make_bridge_key(Port& port) {
  std::array<std::uint8_t, 16> bytes{};
  RAVELIN_TRY(port.random_bytes(bytes));
  return *z85_encode(bytes);
}

}  // namespace

App::Builder& App::Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Result<int> App::Builder::run(EmbeddedContext context, Port& port, std::vector<std::string> args) {
  App app(std::move(context), port, std::move(plugins_), std::move(args));
  return app.run();
}

App::App(EmbeddedContext context, Port& port, std::vector<std::unique_ptr<Plugin>> plugins,
         std::vector<std::string> args)
    : context_(std::move(context)),
      port_(port),
      plugins_(std::move(plugins)),
      args_(std::move(args)),
      tasks_(pool_size()),
      page_objects_(port) {}

App::~App() = default;

std::vector<Plugin*> App::plugins() const {
  std::vector<Plugin*> out;
  for (const auto& p : plugins_) out.push_back(p.get());
  return out;
}

std::shared_ptr<Window> App::window(std::string_view label) const {
  std::lock_guard lock(windows_mutex_);
  for (const auto& w : windows_)
    if (w->label() == label) return w;
  return nullptr;
}

std::vector<std::shared_ptr<Window>> App::windows() const {
  std::lock_guard lock(windows_mutex_);
  return windows_;
}

Result<int> App::run() {
  RAVELIN_TRY(port_.init_loop());
  RAVELIN_TRY_SET(auto key, with_context("cannot make the bridge key", make_bridge_key(port_)));
  RAVELIN_TRY_SET(bridge_, Bridge::make(*this, std::move(key), plugins()));

  for (auto& plugin : plugins_) {
    const auto outcome = plugin->setup(*this);
    if (!outcome) return fail(outcome.error().context("plugin " + std::string(plugin->name()) + " failed to set up"));
    if (*outcome == SetupOutcome::end_process) {
      port_.cleanup_before_exit();
      return 0;
    }
  }

  // The end of the session is an orderly end, as closing the last window is.
  port_.on_session_end([this] {
    if (!started_) return;
    end_in_order();
    port_.quit_loop(0);
  });
  // Tasks still on the pool at the end finish when the pool is joined, after the exit
  // events; the answers they post to the ended loop go nowhere, as their pages are gone.
  RAVELIN_TRY_SET(const int status, port_.run_loop([this] { on_ready(); }));
  // A ready step that failed is a fatal start-up failure too: the plug-ins' exit steps
  // (writing the geometry file among them) are for a program that ran.
  if (!started_) {
    port_.cleanup_before_exit();
    return fatal_status;
  }
  end_in_order();
  return status;
}

void App::end_in_order() {
  if (std::exchange(ended_, true)) return;
  for (auto& plugin : plugins_) plugin->on_event(*this, RunEvent::exit);
  page_objects_.clear();
  port_.cleanup_before_exit();
}

void App::on_ready() {
  for (const auto& definition : context_.config.windows) {
    if (!definition.create_at_start) continue;
    if (auto s = create_window(definition); !s) {
      std::cerr << "Failed to setup app: " << s.error().message << "\n";
      port_.quit_loop(fatal_status);
      return;
    }
  }
  started_ = true;
  for (auto& plugin : plugins_) plugin->on_event(*this, RunEvent::ready);
}

std::vector<std::string> App::page_scripts() const {
  std::vector<std::string> scripts;
  // The shell's page-side interface: the global object that the plug-ins' interfaces
  // install themselves under, and that carries this run's bridge key.
  if (context_.config.inject_page_api) scripts.push_back(bridge_->page_script());
  for (const auto& plugin : plugins_) {
    auto script = plugin->page_script();
    // Each plug-in script runs in a function scope of its own.
    if (!script.empty()) scripts.push_back("(function () {\n" + script + "\n})();");
  }
  return scripts;
}

Status App::create_window(const WindowSpec& definition) {
  RAVELIN_TRY_SET(auto origin, window_origin(port_.local_origin(), definition.secure_local_scheme));
  WebViewSetup setup;
  setup.start_url = origin.url(definition.start_page);
  setup.data_folder = definition.data_folder.value_or(context_.config.identifier);
  setup.page_scripts = page_scripts();
  setup.on_message = [this](BridgeMessage message, BridgeResponder respond) {
    bridge_->handle(std::move(message), std::move(respond));
  };
  setup.on_origin_request = [this, origin](std::string url, OriginResponder respond) {
    mark_timeline("first page request");
    tasks_.submit([this, origin, url = std::move(url), respond = std::move(respond)]() mutable {
      auto response = ravelin::respond(*context_.assets, origin, url);
      port_.post([respond = std::move(respond), response = std::move(response)]() mutable {
        respond(std::move(response));
      });
    });
  };

  RAVELIN_TRY_SET(auto created, port_.create_window(definition, context_.default_window_icon(), std::move(setup)));
  std::shared_ptr<Window> window = created;
  {
    std::lock_guard lock(windows_mutex_);
    windows_.push_back(window);
  }
  // The shell's own listener comes first: when the last window is gone the loop ends.
  window->add_listener([this, label = window->label()](const WindowEvent& event) {
    // Closing the last window ends the program: its page hears that first.
    if (event.kind == WindowEventKind::close_requested && windows().size() == 1)
      bridge_->emit("app:exit-requested", nullptr, label);
    if (event.kind != WindowEventKind::destroyed) return;
    // Nothing a page made outlives its window.
    page_objects_.close_window(label);
    bool last = false;
    {
      std::lock_guard lock(windows_mutex_);
      std::erase_if(windows_, [&](const auto& w) { return w->label() == label; });
      last = windows_.empty();
    }
    if (last) port_.quit_loop(0);
  });
  for (auto& plugin : plugins_) plugin->on_window_created(*this, window);
  // A plug-in may have shown and focused it already; what is left is best effort.
  if (definition.visible && !window->is_visible().value_or(true)) ignore_failure(window->show());
  if (definition.visible && definition.focus_on_create && !window->is_focused().value_or(true)) ignore_failure(window->set_focus());
  if (definition.visible) mark_timeline("window shown");
  return {};
}

}  // namespace ravelin
