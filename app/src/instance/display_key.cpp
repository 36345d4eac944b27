#include "instance/display_key.hpp"

#include <filesystem>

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

// A socket path written one way: "." and ".." steps and repeated slashes folded, and the
// runtime folder's own sockets by their name.
std::string wayland_socket(std::string_view name, std::string_view runtime_folder) {
  const std::filesystem::path socket(name);
  if (!socket.is_absolute()) return std::string(name);
  const auto normal = socket.lexically_normal();
  const auto folder = std::filesystem::path(runtime_folder).lexically_normal();
  // A folder written with a final slash has an empty last element.
  const auto own_folder = folder.has_filename() ? folder : folder.parent_path();
  if (!runtime_folder.empty() && normal.parent_path() == own_folder) return normal.filename().string();
  return normal.string();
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
