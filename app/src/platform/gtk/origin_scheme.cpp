/*
 * Serves a custom URI scheme from the program: on_request hands WebKit's request to the registered
 * handler with a responder, and calling that responder runs finish, which builds WebKit's answer,
 * at once or later.
 */
#include "platform/gtk/origin_scheme.hpp"

#include <memory>
#include <strings.h>
#include <utility>

namespace ravelin {
namespace {

void finish(WebKitURISchemeRequest* request, OriginResponse response) {
  // The body moves to the heap because WebKit may read the stream after this function returns; the
  // bytes wrap it uncopied and delete it with their last reference.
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
    // Appending keeps repeated names, so two Set-Cookie entries both stay.
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers

  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& handler = *static_cast<const OriginRequestHandler*>(data);
  // The responder is a copyable std::function, so its copies share one reference to the request,
  // dropped with the last copy even if none was called.
  std::shared_ptr<WebKitURISchemeRequest> held(
      static_cast<WebKitURISchemeRequest*>(g_object_ref(request)), g_object_unref);
  handler(webkit_uri_scheme_request_get_uri(request),
          [held](OriginResponse response) { finish(held.get(), std::move(response)); });
}

}  // namespace

void register_origin_scheme(WebKitWebContext* context, const std::string& scheme,
                            const OriginRequestHandler* handler) {
  // The context gets the bare pointer and no destroy notify, so it never frees the handler.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request,
                                         const_cast<OriginRequestHandler*>(handler), nullptr);
}

}  // namespace ravelin
