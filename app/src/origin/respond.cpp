/*
 * Answers a request URL from the asset table. answer() turns the URL into a name, tries up to four
 * keys for it and sends the first body that can be read, with its media type. Failures become a
 * status 500 response, and both kinds share the headers set in response().
 */
#include "origin/origin_response.hpp"

#include <array>
#include <exception>

#include "origin/asset_table_data.hpp"
#include "origin/media_type.hpp"
#include "origin/request_path.hpp"
#include "base/utf8.hpp"

namespace ravelin {

namespace {

constexpr std::string_view launcher_key = "/index.html";

OriginResponse response(int status, const LocalOrigin& origin, std::string_view type, std::string body) {
  return {status,
          {{"Access-Control-Allow-Origin", origin.str()}, {"Content-Type", std::string(type)}},
          std::move(body)};
}

OriginResponse answer(const AssetTable& table, const LocalOrigin& origin, std::string_view url) {
  const std::string path = request_path(origin, url);
  // First hit wins; a name that is nowhere in the table gets the launcher page.
  const std::array<std::string, 4> candidates{asset_key(path), asset_key(path + ".html"),
                                              asset_key(path + "/index.html"), std::string(launcher_key)};
  for (const std::string& key : candidates) {
    std::optional<std::string> body = table.read(key);
    // A stream that does not decompress counts as a miss too, so the next key is tried.
    if (!body) continue;
    const std::string_view type = media_type(path, *body);
    if (key.ends_with(".html")) *body = to_valid_utf8(*body);
    return response(200, origin, type, std::move(*body));
  }
  // Reached only when even the launcher page cannot be read.
  return error_response(origin, "asset not found: " + path);
}

}  // namespace

OriginResponse respond(const AssetTable& table, const LocalOrigin& origin, std::string_view url) {
  try {
    return answer(table, origin, url);
  } catch (const std::exception& error) {
    return error_response(origin, error.what());
  }
}

OriginResponse error_response(const LocalOrigin& origin, std::string text) {
  return response(500, origin, "text/plain", std::move(text));
}

}  // namespace ravelin
