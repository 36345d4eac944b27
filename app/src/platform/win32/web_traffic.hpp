#pragma once
// What passes between a WebView2 web view and the program: the page scripts, the pages'
// messages and their answers, the private origin's requests, and new-window requests,
// which get no window.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "config/local_origin.hpp"
#include "platform/win32/com.hpp"
#include "platform/win32/webview2.hpp"
#include "port/port.hpp"

namespace ravelin {

class WebTraffic {
 public:
  // Runs a task later on the loop thread; callable from any thread.
  using PostToLoop = std::function<void(std::function<void()>)>;

  // Starts serving the web view and adds the page scripts, waiting on the loop until the
  // web view has taken them all. `origin` is the window's private origin; `label` names
  // the window and its web view to the bridge. The web view's handlers hold the traffic
  // weakly: once its owner lets it go, they serve nothing.
  static Result<std::shared_ptr<WebTraffic>> install(ComRef<webview2::ICoreWebView2> web_view,
                                                     ComRef<webview2::ICoreWebView2Environment> environment,
                                                     const LocalOrigin& origin, std::string label, WebViewSetup setup,
                                                     PostToLoop post_to_loop);
  // Answers the requests still waiting with a 500.
  ~WebTraffic();
  WebTraffic(const WebTraffic&) = delete;
  WebTraffic& operator=(const WebTraffic&) = delete;

  // Runs a script in the current top-level document; its result is not awaited.
  void evaluate_script(const std::string& script);

 private:
  // A request for the private origin while its answer is made. Its WebView2 objects stay
  // here, on the loop thread; the shell's responder carries only the request's number.
  struct PendingRequest {
    ComRef<webview2::ICoreWebView2WebResourceRequestedEventArgs> args;
    ComRef<webview2::ICoreWebView2Deferral> deferral;
  };
  class Ticket;

  WebTraffic(ComRef<webview2::ICoreWebView2> web_view, ComRef<webview2::ICoreWebView2Environment> environment,
             const LocalOrigin& origin, std::string label, WebViewSetup setup, PostToLoop post_to_loop)
      : web_view_(std::move(web_view)), environment_(std::move(environment)), origin_(origin),
        label_(std::move(label)), setup_(std::move(setup)), post_to_loop_(std::move(post_to_loop)) {}

  Status listen(const std::string& origin);
  Status add_scripts(const std::vector<std::string>& scripts);
  void receive(webview2::ICoreWebView2WebMessageReceivedEventArgs* args);
  void serve(webview2::ICoreWebView2WebResourceRequestedEventArgs* args);
  // Completes a pending request with the response, or with a 500 when the response
  // cannot be made; one for which not even that can be made is held, never completed
  // without a response (the web view would then fetch it from the network).
  void answer(std::uint64_t request, const OriginResponse& response);
  // Hands the web view the response, else a 500 with the error; false when neither can
  // be made.
  bool respond(webview2::ICoreWebView2WebResourceRequestedEventArgs* args, const OriginResponse& response);
  Status put_response(webview2::ICoreWebView2WebResourceRequestedEventArgs* args, const OriginResponse& response);

  ComRef<webview2::ICoreWebView2> web_view_;
  ComRef<webview2::ICoreWebView2Environment> environment_;
  LocalOrigin origin_;
  std::string label_;
  WebViewSetup setup_;
  PostToLoop post_to_loop_;
  std::map<std::uint64_t, PendingRequest> pending_;
  std::uint64_t last_request_ = 0;
  // The top-level navigations begun: the document a page's message came from.
  std::uint64_t navigations_ = 0;
  std::weak_ptr<WebTraffic> self_;
};

}  // namespace ravelin
