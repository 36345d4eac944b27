#include "origin/request_path.hpp"

#include <algorithm>
#include <optional>

#include "base/utf8.hpp"

namespace ravelin {

namespace {

std::optional<int> hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// "%" and two hexadecimal digits become that byte; any other "%" stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const std::optional<int> high = hex_digit_value(text[i + 1]);
      const std::optional<int> low = hex_digit_value(text[i + 2]);
      if (high && low) {
        out.push_back(static_cast<char>(*high * 16 + *low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

std::string request_path(const LocalOrigin& origin, std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));

  // Only the origin's own URLs have a path here: the origin must be followed by the
  // path's "/" or by nothing, so "ravelin://localhostx/..." is not ours.
  const std::string prefix = origin.str();
  std::string_view path;
  if (url.starts_with(prefix) && (url.size() == prefix.size() || url[prefix.size()] == '/')) {
    path = url.substr(prefix.size());
  }
  if (path.ends_with('/')) path.remove_suffix(1);

  std::string decoded = to_valid_utf8(percent_decode(path));
  if (decoded.empty()) return "index.html";
  decoded.erase(0, 1);
  return decoded;
}

std::string asset_key(std::string_view path) {
  std::string key;
  key.reserve(path.size() + 1);
  while (!path.empty()) {
    const std::size_t end = std::min(path.find_first_of("/\\"), path.size());
    const std::string_view segment = path.substr(0, end);
    if (!segment.empty() && segment != ".") {
      key += '/';
      key += segment;
    }
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  return key.empty() ? "/" : key;
}

}  // namespace ravelin
