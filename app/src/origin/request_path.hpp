#pragma once
// From a request URL of the private origin to the names looked up in the asset table.

#include <string>
#include <string_view>

#include "config/local_origin.hpp"

namespace ravelin {

// The requested name: the URL's path without query, fragment, one trailing "/" and the
// leading "/", percent-decoded and read as UTF-8; "index.html" for the origin itself. A
// URL of another origin names the origin itself.
std::string request_path(const LocalOrigin& origin, std::string_view url);

// The table key of a requested name: its segments split at "/" and "\", without empty
// and "." segments (".." is kept, so it never climbs), joined behind a leading "/".
std::string asset_key(std::string_view path);

}  // namespace ravelin
