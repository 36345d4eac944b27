#pragma once
// Carries page messages to the program and answers back on WebKit.
//
// WebKit does not tell a message handler which page sent a message, so the handler lives
// in an isolated script world the page cannot reach. A relay script there adds the
// page's address itself and forwards the requests that the page's window.__ravelin_ipc
// hands it by DOM events; answers travel back the same way.

#include <functional>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "base/error.hpp"
#include "shell/port.hpp"

namespace ravelin {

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

}  // namespace ravelin
