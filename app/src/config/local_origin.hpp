#pragma once
// The private origin under which the program serves its own content. Its string form
// is the start address's origin, the Access-Control-Allow-Origin value and the only
// origin the permission check treats as local.

#include <string>

namespace ravelin {

struct LocalOrigin {
  std::string scheme;         // the scheme pages see: "ravelin" (WebKit), "http" (WebView2)
  std::string secure_scheme;  // the secure form of the scheme, when the platform has one
  std::string host;           // lower case: "localhost", "ravelin.localhost"

  std::string str() const { return scheme + "://" + host; }
  std::string url(const std::string& path) const { return str() + "/" + path; }
};

}  // namespace ravelin
