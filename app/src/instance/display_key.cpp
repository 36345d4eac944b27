#include "instance/display_key.hpp"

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

}  // namespace

std::string display_key(std::string_view wayland_display, std::string_view x_display) {
  if (!wayland_display.empty()) return escaped(wayland_display);
  return escaped(normalised_x_display(x_display));
}

}  // namespace ravelin
