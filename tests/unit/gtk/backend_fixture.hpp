/*
 * Gives each test a GtkPort of its own and lets it open a window, run JavaScript in the page and
 * inspect what came back. Origin requests and bridge messages are recorded in `requested` and
 * `messages`, then answered from `pages` and `answer`, so a test plays the other side by changing
 * those two members. The callbacks handed to the window capture the fixture itself, so it has to
 * outlive their use. Waiting runs the default main context, so these members can change while
 * open() or run_js() has not yet returned.
 */
#pragma once
// A GtkPort on the test desktop with one window whose private origin serves `pages` and
// whose bridge messages are answered by `answer`.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gtk/gtk_port.hpp"
#include "support/test_window.hpp"
#include "platform/gtk/native_window.hpp"
#include "support/print_geometry.hpp"
#include "unit/gtk/desktop.hpp"

namespace ravelin::testing {

// Counts the toplevels that exist, shown or hidden. The list belongs to the caller but the widgets
// in it do not, so only the list is freed.
inline unsigned toplevel_count() {
  GList* windows = gtk_window_list_toplevels();
  const unsigned count = g_list_length(windows);
  g_list_free(windows);
  return count;
}

class BackendTest : public ::testing::Test {
 protected:
  static constexpr const char* identifier = "com.example.ravelin-test";

  BackendTest() {
    pages[url("index.html")] = html("<!doctype html><title>start</title><body></body>");
  }
  // Members are destroyed only after this body, so work still queued when the window is released
  // gets 50 ms to run while `pages`, `answer` and `port` exist.
  ~BackendTest() override {
    window.reset();
    spin_for(std::chrono::milliseconds(50));
  }

  std::string url(const std::string& path) const { return port.local_origin().url(path); }

  OriginResponse html(std::string body) const {
    return {200, {{"Access-Control-Allow-Origin", port.local_origin().str()}, {"Content-Type", "text/html"}},
            std::move(body)};
  }

  static WindowSpec test_window() { return testing::small_test_window("Ravelin test"); }

  Result<std::shared_ptr<Window>> create(const WindowSpec& window_spec,
                                         std::vector<std::string> page_scripts = {}) {
    WebViewSetup setup{
        url("index.html"), identifier, std::move(page_scripts),
        [this](BridgeMessage message, BridgeResponder respond) {
          // Recorded before `answer` runs, so an answer that looks at `messages` finds the current
          // one last.
          messages.push_back(message);
          respond(answer(message));
        },
        [this](std::string request, OriginResponder respond) {
          requested.push_back(request);
          // The whole URL has to match a key; a key built with url() does not cover the same
          // address with a query added.
          auto page = pages.find(request);
          respond(page != pages.end() ? page->second : OriginResponse{404, {}, "no such page"});
        }};
    return port.create_window(window_spec, WindowIcon{}, std::move(setup));
  }

  // Opens the window and waits until its start page has loaded.
  void open(std::vector<std::string> page_scripts = {}, const WindowSpec& window_spec = test_window()) {
    // A failed ASSERT returns from open() only, not from the test that called it.
    auto created = create(window_spec, std::move(page_scripts));
    ASSERT_TRUE(created) << created.error().message;
    window = std::dynamic_pointer_cast<NativeWindow>(*created);
    window->add_listener([this](const WindowEvent& event) { events.push_back(event); });
    // Windows are created hidden; the shell shows them, as here.
    ASSERT_TRUE(window->show());
    ASSERT_TRUE(window->set_focus());
    g_signal_connect(view(), "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                       if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                     }),
                     &loaded);
    ASSERT_TRUE(spin_until([&] { return loaded; })) << "the start page did not load";
  }

  WebKitWebView* view() const { return window->web_view()->view(); }

  static BridgeAnswer result(std::string json) { return std::expected<std::string, std::string>(std::move(json)); }
  static BridgeAnswer refusal(std::string text) { return std::unexpected(std::move(text)); }

  // Runs an async function body in the page's main world; returns its awaited result as
  // JSON (made by the page, so members keep their order), or "error: " and the message.
  std::string run_js(const std::string& body) {
    struct Outcome {
      bool done = false;
      std::string text;
    };
    // Shared with the callback, which can still arrive after a timeout has made run_js() return;
    // its own reference keeps the Outcome alive until then.
    auto outcome = std::make_shared<Outcome>();
    const std::string wrapped = "return JSON.stringify(await (async () => {" + body + "\n})()) ?? 'undefined';";
    webkit_web_view_call_async_javascript_function(
        view(), wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          // Takes back the heap copy of the shared_ptr made for this call, so it is freed on both
          // the value and the error path.
          std::unique_ptr<std::shared_ptr<Outcome>> held(static_cast<std::shared_ptr<Outcome>*>(data));
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(source), result, &error);
          if (value) {
            char* text = jsc_value_to_string(value);
            (*held)->text = text;
            g_free(text);
            g_object_unref(value);
          } else {
            (*held)->text = std::string("error: ") + error->message;
            g_error_free(error);
          }
          (*held)->done = true;
        },
        new std::shared_ptr<Outcome>(outcome));
    if (!spin_until([&] { return outcome->done; })) return "timed out";
    return outcome->text;
  }

  GtkPort port;
  std::map<std::string, OriginResponse> pages;  // by full URL
  std::vector<std::string> requested;           // every URL the origin was asked for
  std::vector<BridgeMessage> messages;
  std::function<BridgeAnswer(const BridgeMessage&)> answer = [](const BridgeMessage&) {
    return result("null");
  };
  std::shared_ptr<NativeWindow> window;
  // Nothing here sets this back to false, so waiting for a later load means clearing it first.
  bool loaded = false;
  std::vector<WindowEvent> events;
};

}  // namespace ravelin::testing
