#pragma once
// What passes between a WebView2 web view and the program: the page scripts, the pages'
// messages and their answers, the private origin's requests, and new-window requests,
// which get no window.

#include <memory>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "config/local_origin.hpp"
#include "platform/win32/com.hpp"
#include "platform/win32/webview2.hpp"
#include "shell/port.hpp"

namespace ravelin {

class WebTraffic {
 public:
  // Starts serving the web view and adds the page scripts, waiting on the loop until the
  // web view has taken them all. `origin` is the window's private origin; `label` names
  // the window and its web view to the bridge. The web view's handlers hold the traffic
  // weakly: once its owner lets it go, they serve nothing.
  static Result<std::shared_ptr<WebTraffic>> install(ComRef<webview2::ICoreWebView2> web_view,
                                                     ComRef<webview2::ICoreWebView2Environment> environment,
                                                     const LocalOrigin& origin, std::string label, WebViewSetup setup);

  // Runs a script in the current top-level document; its result is not awaited.
  void evaluate_script(const std::string& script);

 private:
  WebTraffic(ComRef<webview2::ICoreWebView2> web_view, ComRef<webview2::ICoreWebView2Environment> environment,
             std::string label, WebViewSetup setup)
      : web_view_(std::move(web_view)), environment_(std::move(environment)), label_(std::move(label)),
        setup_(std::move(setup)) {}

  Status listen(const std::string& origin);
  Status add_scripts(const std::vector<std::string>& scripts);
  void receive(webview2::ICoreWebView2WebMessageReceivedEventArgs* args);
  void serve(webview2::ICoreWebView2WebResourceRequestedEventArgs* args);
  void respond(webview2::ICoreWebView2WebResourceRequestedEventArgs* args, const OriginResponse& response);

  ComRef<webview2::ICoreWebView2> web_view_;
  ComRef<webview2::ICoreWebView2Environment> environment_;
  std::string label_;
  WebViewSetup setup_;
  std::weak_ptr<WebTraffic> self_;
};

}  // namespace ravelin
