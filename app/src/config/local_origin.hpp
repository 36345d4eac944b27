#pragma once
// The private origin under which the program serves its own content. Its string form
// is the start address's origin, the Access-Control-Allow-Origin value and the only
// origin the permission check treats as local.

#include <string>

#include "base/error.hpp"

namespace ravelin {

struct LocalOrigin {
  std::string scheme;         // the scheme pages see: "ravelin" (WebKit), "http" (WebView2)
  std::string secure_scheme;  // the secure form of the scheme, when the platform has one
  std::string host;           // lower case: "localhost", "ravelin.localhost"

  std::string str() const { return scheme + "://" + host; }
  std::string url(const std::string& path) const { return str() + "/" + path; }
};

// The origin a window's pages are served from: the platform's plain scheme, or its secure
// form when the window's definition asks for that (secure_local_scheme). A platform
// without a secure form (WebKitGTK has only its custom scheme) cannot serve such a window.
inline Result<LocalOrigin> window_origin(const LocalOrigin& platform, bool secure) {
  if (!secure) return platform;
  if (platform.secure_scheme.empty())
    return fail("the window asks for the secure local scheme (secure_local_scheme), but this platform serves "
                "its own content only on " + platform.str());
  return LocalOrigin{platform.secure_scheme, platform.secure_scheme, platform.host};
}

}  // namespace ravelin
