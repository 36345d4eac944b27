#pragma once
// What passes between a WebKitGTK web view and the program: the page scripts, the pages'
// messages and their answers (the bridge transport), and the private origin's requests.

#include <functional>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "base/error.hpp"
#include "port/port.hpp"

namespace ravelin {

// WebKit does not tell a message handler which page sent a message, so the handler lives
// in an isolated script world the page cannot reach. A relay script there adds the
// page's address itself and forwards the requests that the page's window.__ravelin_ipc
// hands it by DOM events; answers travel back the same way.
struct BridgeTransport {
  std::string label;  // the window's label, which is also its web view's
  std::function<void(BridgeMessage, BridgeResponder)> on_message;
};

// Registers the handler and injects, into every top-level document at its start, the
// relay, window.__ravelin_ipc and then page_scripts in order. *transport must outlive
// the manager's web views.
Status install_bridge_transport(WebKitUserContentManager* manager,
                                const std::vector<std::string>& page_scripts,
                                const BridgeTransport* transport);

// The private origin is a URI scheme of the web context whose requests the program
// answers itself.
using OriginRequestHandler = std::function<void(std::string url, OriginResponder)>;

// Routes every request for `scheme` to *handler, which must outlive the context's web
// views. Each request is held until its responder is called, on the loop thread.
void register_origin_scheme(WebKitWebContext* context, const std::string& scheme,
                            const OriginRequestHandler* handler);

}  // namespace ravelin
