#include "platform/win32/web_traffic.hpp"

#include <shlwapi.h>

#include <charconv>
#include <exception>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "platform/win32/message_pump.hpp"
#include "platform/win32/system_error.hpp"

namespace ravelin {
namespace {

using namespace webview2;

using MessageHandler = ComCallback<ICoreWebView2WebMessageReceivedEventHandler, IID_WebMessageReceivedEventHandler,
                                   ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>;
using ResourceHandler = ComCallback<ICoreWebView2WebResourceRequestedEventHandler, IID_WebResourceRequestedEventHandler,
                                    ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>;
using NavigationHandler = ComCallback<ICoreWebView2NavigationStartingEventHandler, IID_NavigationStartingEventHandler,
                                      ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>;
using NewWindowHandler = ComCallback<ICoreWebView2NewWindowRequestedEventHandler, IID_NewWindowRequestedEventHandler,
                                     ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>;
using ScriptAddedHandler = ComCallback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                                       IID_AddScriptCompletedHandler, HRESULT, LPCWSTR>;
using ScriptRunHandler =
    ComCallback<ICoreWebView2ExecuteScriptCompletedHandler, IID_ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>;

// Before any page script: window.__ravelin_ipc over the web view's message channel. A
// request goes out as the string "<id>:<text>"; its answer comes back as the message
// {"id", "ok", "value" | "error"}, whose value is the result's JSON text. What it uses is
// captured first, so that later changes by the page to the built-ins do not reach it.
constexpr const char* ipc_script = R"JS((() => {
  const webview = window.chrome && window.chrome.webview;
  if (!webview) return;
  const post = webview.postMessage.bind(webview);
  const parse = JSON.parse, toText = String, PromiseType = Promise;
  const pending = new Map();
  let next = 0;
  webview.addEventListener('message', (event) => {
    const answer = event.data;
    const waiter = answer && typeof answer.id === 'number' && pending.get(answer.id);
    if (!waiter) return;
    pending.delete(answer.id);
    if (!answer.ok) { waiter.reject(toText(answer.error)); return; }
    try { waiter.resolve(parse(answer.value)); } catch (error) { waiter.reject(toText(error)); }
  });
  Object.defineProperty(window, '__ravelin_ipc', {
    value: (text) => new PromiseType((resolve, reject) => {
      const id = ++next;
      pending.set(id, {resolve, reject});
      post(id + ':' + toText(text));
    }),
    enumerable: false, writable: false, configurable: false,
  });
})();)JS";

// The web view adds these scripts to frames as well; they are for top-level documents.
std::wstring for_top_level_documents(const std::string& script) {
  return widen("if (window === window.top) {\n" + script + "\n}");
}

// A string that the web view handed over, freed.
std::string take(LPWSTR text) {
  std::string taken = narrow(text);
  CoTaskMemFree(text);
  return taken;
}

struct Envelope {
  std::uint64_t id;
  std::string request;
};

// "<id>:<request>", the id at most 15 digits (an exact number in the page's script).
std::optional<Envelope> open_envelope(const std::string& message) {
  const auto colon = message.find(':');
  if (colon == std::string::npos || colon == 0 || colon > 15) return std::nullopt;
  Envelope envelope{0, message.substr(colon + 1)};
  const auto [end, error] = std::from_chars(message.data(), message.data() + colon, envelope.id);
  if (error != std::errc() || end != message.data() + colon) return std::nullopt;
  return envelope;
}

std::string answer_message(std::uint64_t id, const std::expected<std::string, std::string>& answer) {
  nlohmann::json message{{"id", id}, {"ok", answer.has_value()}};
  if (answer) message["value"] = *answer;
  else message["error"] = answer.error();
  // Texts from a page may hold bytes that are not UTF-8 (lone surrogates): replaced.
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

const char* reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 500: return "Internal Server Error";
    default: return "";
  }
}

// Header lines as the web view takes them.
std::string header_lines(const OriginResponse& response) {
  std::string lines;
  for (const auto& [name, value] : response.headers) lines += (lines.empty() ? "" : "\r\n") + name + ": " + value;
  return lines;
}

// Keeps the first failure.
void check(HRESULT hr, const char* what, Status& status) {
  if (FAILED(hr) && status) status = std::unexpected(hresult_error(what, hr));
}

Result<std::string> request_url(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComRef<ICoreWebView2WebResourceRequest> request;
  HRESULT hr = args->get_Request(request.put());
  LPWSTR uri = nullptr;
  if (SUCCEEDED(hr)) hr = request ? request->get_Uri(&uri) : E_POINTER;
  if (FAILED(hr)) return std::unexpected(hresult_error("cannot read the request", hr));
  return take(uri);
}

}  // namespace

// What the shell answers a request through: the request's number and the traffic, held
// weakly, which any thread may hold and let go. Let go unanswered (what was making the
// answer failed), it has the request answered with a 500 on the loop.
class WebTraffic::Ticket {
 public:
  Ticket(std::weak_ptr<WebTraffic> traffic, std::uint64_t request, PostToLoop post_to_loop)
      : traffic_(std::move(traffic)), request_(request), post_to_loop_(std::move(post_to_loop)) {}
  ~Ticket() {
    if (answered_ || traffic_.expired()) return;
    post_to_loop_([traffic = traffic_, request = request_] {
      if (auto live = traffic.lock())
        live->answer(request, error_response(live->origin_, "no answer was made for the request"));
    });
  }
  Ticket(const Ticket&) = delete;
  Ticket& operator=(const Ticket&) = delete;

  // On the loop thread.
  void answer(const OriginResponse& response) {
    answered_ = true;
    if (auto live = traffic_.lock()) live->answer(request_, response);
  }

 private:
  std::weak_ptr<WebTraffic> traffic_;
  std::uint64_t request_;
  PostToLoop post_to_loop_;
  bool answered_ = false;
};

Result<std::shared_ptr<WebTraffic>> WebTraffic::install(ComRef<ICoreWebView2> web_view,
                                                         ComRef<ICoreWebView2Environment> environment,
                                                         const LocalOrigin& origin, std::string label,
                                                         WebViewSetup setup, PostToLoop post_to_loop) {
  std::vector<std::string> scripts{ipc_script};
  for (auto& script : setup.page_scripts) scripts.push_back(std::move(script));
  setup.page_scripts.clear();
  std::shared_ptr<WebTraffic> traffic(new WebTraffic(std::move(web_view), std::move(environment), origin,
                                                     std::move(label), std::move(setup), std::move(post_to_loop)));
  traffic->self_ = traffic;
  RAVELIN_TRY(traffic->listen(origin.str() + "/*"));
  RAVELIN_TRY(traffic->add_scripts(scripts));
  return traffic;
}

Status WebTraffic::listen(const std::string& origin_pattern) {
  auto on_message = MessageHandler::make([self = self_](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
    if (auto traffic = self.lock()) traffic->receive(args);
    return S_OK;
  });
  // A document's answers are for it alone: each one numbers its requests from 1.
  auto on_navigation = NavigationHandler::make([self = self_](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*) {
    if (auto traffic = self.lock()) ++traffic->navigations_;
    return S_OK;
  });
  auto on_resource = ResourceHandler::make([self = self_](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
    if (auto traffic = self.lock()) traffic->serve(args);
    return S_OK;
  });
  // No page gets a second window, whatever asked for it: no window is supplied and
  // nothing is loaded for the request.
  auto on_new_window = NewWindowHandler::make([](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
    return args->put_Handled(TRUE);
  });
  Status status;
  EventRegistrationToken token;
  check(web_view_->add_NavigationStarting(on_navigation.get(), &token), "cannot follow the navigations", status);
  check(web_view_->add_WebMessageReceived(on_message.get(), &token), "cannot receive the pages' messages", status);
  check(web_view_->add_NewWindowRequested(on_new_window.get(), &token), "cannot refuse new windows", status);
  check(web_view_->add_WebResourceRequested(on_resource.get(), &token), "cannot serve the private origin", status);
  check(web_view_->AddWebResourceRequestedFilter(widen(origin_pattern).c_str(), web_resource_context_all),
        "cannot serve the private origin", status);
  return status;
}

Status WebTraffic::add_scripts(const std::vector<std::string>& scripts) {
  struct Outcome {
    std::size_t added = 0;
    HRESULT error = S_OK;
  };
  // Shared with the handlers, which the web view may still hold after a wait that ended early.
  auto outcome = std::make_shared<Outcome>();
  for (const auto& script : scripts) {
    auto added = ScriptAddedHandler::make([outcome](HRESULT error, LPCWSTR) {
      ++outcome->added;
      if (FAILED(error)) outcome->error = error;
      return S_OK;
    });
    if (const HRESULT hr = web_view_->AddScriptToExecuteOnDocumentCreated(for_top_level_documents(script).c_str(),
                                                                          added.get());
        FAILED(hr))
      return std::unexpected(hresult_error("cannot add the page scripts", hr));
  }
  RAVELIN_TRY(pump_until([&] { return outcome->added == scripts.size(); }));
  if (FAILED(outcome->error)) return std::unexpected(hresult_error("cannot add the page scripts", outcome->error));
  return {};
}

void WebTraffic::receive(ICoreWebView2WebMessageReceivedEventArgs* args) {
  // The sender's address is the web view's, never anything the page wrote. A message
  // that is not a string, or not in an envelope, is not the bridge's: it gets no answer.
  LPWSTR source = nullptr, text = nullptr;
  const bool read = SUCCEEDED(args->get_Source(&source)) && SUCCEEDED(args->TryGetWebMessageAsString(&text));
  std::string page_url = take(source), message = take(text);
  if (!read) return;
  auto envelope = open_envelope(message);
  if (!envelope) return;
  // The answer goes to the top-level document of its time: none once the page that asked
  // has begun to navigate away.
  setup_.on_message(BridgeMessage{label_, label_, std::move(page_url), std::move(envelope->request)},
                    [self = self_, id = envelope->id, navigations = navigations_](BridgeAnswer answer) {
                      auto traffic = self.lock();
                      if (!traffic || !answer || traffic->navigations_ != navigations) return;
                      traffic->web_view_->PostWebMessageAsJson(widen(answer_message(id, *answer)).c_str());
                    });
}

void WebTraffic::serve(ICoreWebView2WebResourceRequestedEventArgs* args) {
  // Every request gets a response: one left without goes on to the network, where the
  // private origin's name leads to this computer's own addresses.
  auto url = request_url(args);
  if (!url) {
    respond(args, error_response(origin_, url.error().message));
    return;
  }
  // The answer is made on the task pool; the web view waits for it.
  PendingRequest pending{ComRef<ICoreWebView2WebResourceRequestedEventArgs>::borrow(args), {}};
  if (HRESULT hr = args->GetDeferral(pending.deferral.put()); FAILED(hr) || !pending.deferral) {
    respond(args, error_response(origin_, hresult_error("cannot wait for the answer", FAILED(hr) ? hr : E_POINTER).message));
    return;
  }
  const std::uint64_t request = ++last_request_;
  pending_.emplace(request, std::move(pending));
  auto ticket = std::make_shared<Ticket>(self_, request, post_to_loop_);
  setup_.on_origin_request(std::move(*url), [ticket](OriginResponse response) { ticket->answer(response); });
}

void WebTraffic::answer(std::uint64_t request, const OriginResponse& response) {
  const auto found = pending_.find(request);
  if (found == pending_.end() || !respond(found->second.args.get(), response)) return;
  found->second.deferral->Complete();
  pending_.erase(found);
}

bool WebTraffic::respond(ICoreWebView2WebResourceRequestedEventArgs* args, const OriginResponse& response) {
  Status put = put_response(args, response);
  if (!put) put = put_response(args, error_response(origin_, put.error().message));
  if (!put) std::cerr << "a request for the private origin is held unanswered: " << put.error().message << "\n";
  return put.has_value();
}

Status WebTraffic::put_response(ICoreWebView2WebResourceRequestedEventArgs* args, const OriginResponse& response) {
  try {
    ComRef<IStream> body;
    *body.put() = SHCreateMemStream(reinterpret_cast<const BYTE*>(response.body.data()),
                                    static_cast<UINT>(response.body.size()));
    ComRef<ICoreWebView2WebResourceResponse> made;
    HRESULT hr = body ? environment_->CreateWebResourceResponse(body.get(), response.status,
                                                                widen(reason_phrase(response.status)).c_str(),
                                                                widen(header_lines(response)).c_str(), made.put())
                      : E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) hr = made ? args->put_Response(made.get()) : E_POINTER;
    if (FAILED(hr)) return std::unexpected(hresult_error("cannot make the response", hr));
    return {};
  } catch (const std::exception& error) {
    return fail(std::string("cannot make the response: ") + error.what());
  }
}

WebTraffic::~WebTraffic() {
  for (auto& [request, pending] : pending_)
    if (respond(pending.args.get(), error_response(origin_, "the window closed before the answer was made")))
      pending.deferral->Complete();
}

void WebTraffic::evaluate_script(const std::string& script) {
  auto done = ScriptRunHandler::make([](HRESULT, LPCWSTR) { return S_OK; });
  web_view_->ExecuteScript(widen(script).c_str(), done.get());
}

}  // namespace ravelin
