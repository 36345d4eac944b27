#pragma once
// The private origin on WebKit: a URI scheme of the web context whose requests the
// program answers itself.

#include <functional>
#include <string>

#include <webkit2/webkit2.h>

#include "shell/port.hpp"

namespace ravelin {

using OriginRequestHandler = std::function<void(std::string url, OriginResponder)>;

// Routes every request for `scheme` to *handler, which must outlive the context's web
// views. Each request is held until its responder is called, on the loop thread.
void register_origin_scheme(WebKitWebContext* context, const std::string& scheme,
                            const OriginRequestHandler* handler);

}  // namespace ravelin
