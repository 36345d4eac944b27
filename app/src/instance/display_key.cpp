#include "instance/display_key.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace ravelin {
namespace {

// An X display name is [host]:display[.screen].
std::string normalised_x_display(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  if (colon == std::string_view::npos) return std::string(name);
  std::string_view host = name.substr(0, colon);
  const std::string_view display = name.substr(colon + 1, name.find('.', colon) - colon - 1);
  if (host == "unix") host = {};
  return std::string(host) + ':' + std::string(display);
}

bool kept(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == ':' || c == '-';
}

std::string escaped(std::string_view text) {
  constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    if (kept(c)) {
      out += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out += {'%', hex[byte >> 4], hex[byte & 0xF]};
    }
  }
  return out;
}

// An absolute POSIX path written one way: "." and ".." steps and repeated or final slashes
// folded. Spelt out rather than left to std::filesystem, whose rules are the building
// system's: the names are a POSIX desktop's on every build.
std::string normal_path(std::string_view path) {
  std::vector<std::string_view> steps;
  for (std::size_t start = 0; start < path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view step = path.substr(start, end - start);
    if (step == "..") {
      if (!steps.empty()) steps.pop_back();
    } else if (!step.empty() && step != ".") {
      steps.push_back(step);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto step : steps) (out += '/') += step;
  return out.empty() ? "/" : out;
}

// A socket path written one way, and the runtime folder's own sockets by their name.
std::string wayland_socket(std::string_view name, std::string_view runtime_folder) {
  if (!name.starts_with('/')) return std::string(name);
  const std::string normal = normal_path(name);
  const std::size_t last_slash = normal.rfind('/');
  const std::string folder = last_slash == 0 ? "/" : normal.substr(0, last_slash);
  if (runtime_folder.starts_with('/') && folder == normal_path(runtime_folder)) return normal.substr(last_slash + 1);
  return normal;
}

}  // namespace

std::vector<std::string> display_keys(std::string_view wayland_display, std::string_view x_display,
                                      std::string_view runtime_folder) {
  std::vector<std::string> keys;
  if (!wayland_display.empty()) keys.push_back(escaped(wayland_socket(wayland_display, runtime_folder)));
  if (!x_display.empty()) keys.push_back(escaped(normalised_x_display(x_display)));
  return keys;
}

}  // namespace ravelin
