#include "platform/win32/web_traffic.hpp"

#include <shlwapi.h>

#include <charconv>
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

}  // namespace

Result<std::shared_ptr<WebTraffic>> WebTraffic::install(ComRef<ICoreWebView2> web_view,
                                                         ComRef<ICoreWebView2Environment> environment,
                                                         const LocalOrigin& origin, std::string label,
                                                         WebViewSetup setup) {
  std::vector<std::string> scripts{ipc_script};
  for (auto& script : setup.page_scripts) scripts.push_back(std::move(script));
  setup.page_scripts.clear();
  std::shared_ptr<WebTraffic> traffic(
      new WebTraffic(std::move(web_view), std::move(environment), std::move(label), std::move(setup)));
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
  setup_.on_message(BridgeMessage{label_, label_, std::move(page_url), std::move(envelope->request)},
                    [self = self_, id = envelope->id](BridgeAnswer answer) {
                      auto traffic = self.lock();
                      if (!traffic || !answer) return;
                      traffic->web_view_->PostWebMessageAsJson(widen(answer_message(id, *answer)).c_str());
                    });
}

void WebTraffic::serve(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComRef<ICoreWebView2WebResourceRequest> request;
  LPWSTR uri = nullptr;
  if (FAILED(args->get_Request(request.put())) || !request || FAILED(request->get_Uri(&uri))) return;
  std::string url = take(uri);
  // The answer is made on the task pool; the web view waits for it.
  struct Pending {
    ComRef<ICoreWebView2WebResourceRequestedEventArgs> args;
    ComRef<ICoreWebView2Deferral> deferral;
  };
  auto pending = std::make_shared<Pending>();
  pending->args = ComRef<ICoreWebView2WebResourceRequestedEventArgs>::borrow(args);
  if (FAILED(args->GetDeferral(pending->deferral.put())) || !pending->deferral) return;
  setup_.on_origin_request(std::move(url), [self = self_, pending](OriginResponse response) {
    if (auto traffic = self.lock()) traffic->respond(pending->args.get(), response);
    pending->deferral->Complete();
  });
}

void WebTraffic::respond(ICoreWebView2WebResourceRequestedEventArgs* args, const OriginResponse& response) {
  ComRef<IStream> body;
  *body.put() = SHCreateMemStream(reinterpret_cast<const BYTE*>(response.body.data()),
                                  static_cast<UINT>(response.body.size()));
  ComRef<ICoreWebView2WebResourceResponse> made;
  if (body && SUCCEEDED(environment_->CreateWebResourceResponse(body.get(), response.status,
                                                                widen(reason_phrase(response.status)).c_str(),
                                                                widen(header_lines(response)).c_str(), made.put())))
    args->put_Response(made.get());
}

void WebTraffic::evaluate_script(const std::string& script) {
  auto done = ScriptRunHandler::make([](HRESULT, LPCWSTR) { return S_OK; });
  web_view_->ExecuteScript(widen(script).c_str(), done.get());
}

}  // namespace ravelin
