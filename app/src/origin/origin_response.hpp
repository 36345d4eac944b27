#pragma once
// How requests for the private origin are answered.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/local_origin.hpp"

namespace ravelin {

class AssetTable;  // origin/asset_table_data.hpp

struct OriginResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // in sending order
  std::string body;                                          // bytes
};

// Answers one request for the private origin: the full request URL in, the response out.
OriginResponse respond(const AssetTable& table, const LocalOrigin& origin, std::string_view url);

// The answer to a request that could not be answered otherwise: status 500 with the
// error's text as a plain-text body.
OriginResponse error_response(const LocalOrigin& origin, std::string text);

}  // namespace ravelin
