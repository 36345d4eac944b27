/*
 * Carries page messages to the program and back, and answers requests for a custom URI scheme. A
 * page's call to window.__ravelin_ipc becomes a DOM event, which the relay script in its own world
 * posts to on_script_message; the program's answer returns through the WebKit reply, the relay and
 * a second event, matched to its promise by id. Scheme requests go through on_request to the
 * program's handler and end in finish. Both paths allow a late answer by holding references in the
 * responder, and both use callback objects that the caller keeps alive.
 */
#include "platform/gtk/web_traffic.hpp"

#include <memory>
#include <optional>
#include <strings.h>
#include <utility>

namespace ravelin {
namespace {

// The relay script spells this name out as messageHandlers.ravelin, so the two must change
// together; the signal's detail is built from it as well.
constexpr const char* handler_name = "ravelin";
// The handler's registration and the relay's injection must name the same world, or the relay
// would not find the handler.
constexpr const char* relay_world = "ravelin-bridge";

// Isolated world. Everything crossing between the worlds is a string: the request event
// carries {"id", "text"} as JSON, the answer event {"id", "ok", "value" | "error"}.
// A reply that is not a string is the program dropping the message: no answer is sent.
constexpr const char* relay_script = R"JS((() => {
  const handler = window.webkit.messageHandlers.ravelin;
  const answer = (id, fields) => window.dispatchEvent(new CustomEvent('__ravelin_ipc_answer',
      {detail: JSON.stringify(Object.assign({id}, fields))}));
  window.addEventListener('__ravelin_ipc_request', (event) => {
    let request;
    try { request = JSON.parse(event.detail); } catch (_) { return; }
    if (!request || typeof request.id !== 'number' || typeof request.text !== 'string') return;
    handler.postMessage({url: location.href, body: request.text}).then(
        (value) => { if (typeof value === 'string') answer(request.id, {ok: true, value}); },
        (error) => answer(request.id, {ok: false, error: String(error && error.message)}));
  });
})();)JS";

// Main world, before any page script: captures what it uses, so that later changes by
// the page to the built-ins do not reach it.
constexpr const char* ipc_script = R"JS((() => {
  const pending = new Map();
  const stringify = JSON.stringify, parse = JSON.parse;
  const dispatch = EventTarget.prototype.dispatchEvent.bind(window);
  const Event = CustomEvent, PromiseType = Promise;
  let next = 0;
  window.addEventListener('__ravelin_ipc_answer', (event) => {
    let answer;
    try { answer = parse(event.detail); } catch (_) { return; }
    const waiter = answer && pending.get(answer.id);
    if (!waiter) return;
    pending.delete(answer.id);
    if (!answer.ok) { waiter.reject(String(answer.error)); return; }
    try { waiter.resolve(parse(answer.value)); } catch (error) { waiter.reject(String(error)); }
  });
  Object.defineProperty(window, '__ravelin_ipc', {
    value: (text) => new PromiseType((resolve, reject) => {
      const id = ++next;
      pending.set(id, {resolve, reject});
      dispatch(new Event('__ravelin_ipc_request', {detail: stringify({id, text: String(text)})}));
    }),
    enumerable: false, writable: false, configurable: false,
  });
})();)JS";

// Gives nothing when the member is absent or not a string, so a number is refused and not
// converted; an empty string still counts as text.
std::optional<std::string> string_member(JSCValue* object, const char* name) {
  JSCValue* member = jsc_value_object_get_property(object, name);
  std::optional<std::string> text;
  if (jsc_value_is_string(member)) {
    // As bytes: the page's text may hold NUL characters.
    GBytes* bytes = jsc_value_to_string_as_bytes(member);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    text.emplace(data ? data : "", size);
    g_bytes_unref(bytes);
  }
  g_object_unref(member);
  return text;
}

// Passes on one of three outcomes: no answer, an error or a value. A value must be JSON text,
// because the page's script parses it: for the first call, a value of [1,2] reaches the page as
// {"id":1,"ok":true,"value":"[1,2]"} and resolves promise 1 with an array. An error rejects the
// promise with its message as a string.
void answer(WebKitScriptMessageReply* reply, JSCContext* context, BridgeAnswer result) {
  // A reply released unanswered resolves the relay's promise with undefined, which the
  // relay does not pass on: the page's promise stays pending.
  if (!result) return;
  if (!*result) {
    webkit_script_message_reply_return_error_message(reply, result->error().c_str());
    return;
  }
  // A JavaScript value belongs to a context, which is why the responder holds the message's
  // context along with the reply.
  JSCValue* value = jsc_value_new_string(context, result->value().c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) {
  const auto& transport = *static_cast<const BridgeTransport*>(data);
  if (!jsc_value_is_object(message)) return FALSE;
  auto url = string_member(message, "url");
  auto body = string_member(message, "body");
  if (!url || !body) return FALSE;

  // The program may answer after this function has returned, so the reply and the context each get
  // a reference of their own. Shared pointers let the responder be copied, and the last copy to go
  // releases both.
  std::shared_ptr<WebKitScriptMessageReply> held_reply(webkit_script_message_reply_ref(reply),
                                                       webkit_script_message_reply_unref);
  std::shared_ptr<JSCContext> held_context(
      static_cast<JSCContext*>(g_object_ref(jsc_value_get_context(message))), g_object_unref);
  transport.on_message(
      BridgeMessage{transport.label, transport.label, std::move(*url), std::move(*body)},
      [held_reply, held_context](BridgeAnswer result) {
        answer(held_reply.get(), held_context.get(), std::move(result));
      });
  // TRUE tells WebKit that the message is handled and that the reply may follow later.
  return TRUE;
}

// A null world means the page's own. Scripts go into the top frame only, so a document in an
// iframe gets neither the relay nor window.__ravelin_ipc.
void add_script(WebKitUserContentManager* manager, const char* source, const char* world) {
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                               world, nullptr, nullptr)
            : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                     nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace

Status install_bridge_transport(WebKitUserContentManager* manager,
                                const std::vector<std::string>& page_scripts,
                                const BridgeTransport* transport) {
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          manager, handler_name, relay_world))
    return fail("cannot register the web view's message handler");
  // The detail after the double colon limits the signal to messages for this handler. The cast
  // only satisfies GLib's untyped pointer; the callback reads the transport as const again.
  g_signal_connect(manager,
                   (std::string("script-message-with-reply-received::") + handler_name).c_str(),
                   G_CALLBACK(on_script_message), const_cast<BridgeTransport*>(transport));
  // The order counts: the relay must be listening before a page script can send a request, and
  // page_scripts may use window.__ravelin_ipc as soon as they run.
  add_script(manager, relay_script, relay_world);
  add_script(manager, ipc_script, nullptr);
  for (const auto& script : page_scripts) add_script(manager, script.c_str(), nullptr);
  return {};
}

namespace {

void finish(WebKitURISchemeRequest* request, OriginResponse response) {
  // The body moves to the heap and the GBytes deletes it with its last reference, so it is not
  // copied into the GBytes and lasts while WebKit reads the stream.
  auto* body = new std::string(std::move(response.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); },
                                             body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);

  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    // WebKit takes the document's type from the response's content type, not its headers.
    if (strcasecmp(name.c_str(), "Content-Type") == 0)
      webkit_uri_scheme_response_set_content_type(answer, value.c_str());
    // Appending keeps repeated names, so two Set-Cookie entries stay two headers.
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers

  webkit_uri_scheme_request_finish_with_response(request, answer);
  // Only the local references go here: the response holds the stream, and the stream holds the
  // bytes.
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// WebKit lends the request for this call only; the responder's reference keeps it valid until
// finish has used it, however late the handler answers.
void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& handler = *static_cast<const OriginRequestHandler*>(data);
  std::shared_ptr<WebKitURISchemeRequest> held(
      static_cast<WebKitURISchemeRequest*>(g_object_ref(request)), g_object_unref);
  handler(webkit_uri_scheme_request_get_uri(request),
          [held](OriginResponse response) { finish(held.get(), std::move(response)); });
}

}  // namespace

void register_origin_scheme(WebKitWebContext* context, const std::string& scheme,
                            const OriginRequestHandler* handler) {
  // The last argument is the destroy notifier: with null, the context never frees the handler,
  // which stays the caller's.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request,
                                         const_cast<OriginRequestHandler*>(handler), nullptr);
}

}  // namespace ravelin
