// The glob matcher against the external-opening scope: any address and any program
// name are decided without crashing, and only http(s), mailto and tel addresses with
// neither control characters nor white space are ever let through to the system's
// handler.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "links/open_external_url.hpp"
#include "permissions/permission_set.hpp"

namespace {

const ravelin::PermissionSet& permissions() {
  static const ravelin::PermissionSet set = ravelin::make_permission_set();
  return set;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto split = bytes.find('\0');
  ravelin::OpenUrlRequest request{std::string(bytes.substr(0, split)), std::nullopt};
  if (split != std::string_view::npos) request.with = std::string(bytes.substr(split + 1));

  // The scopes that a granted open_external_url from the program's own page carries.
  ravelin::Command command;
  command.name = "links:open_external_url";
  command.operation = "open_external_url";
  command.area_scope = permissions().area_scope("links");
  const ravelin::RequestOrigin local{true, "ravelin://localhost/index.html"};
  if (auto grants = permissions().check(command.name, "main", "main", local)) command.grants = *grants;
  const auto scopes = ravelin::command_scopes(command, permissions());

  if (ravelin::url_in_scope(scopes, request)) {
    const std::string_view url = request.url;
    if (!starts_with(url, "http://") && !starts_with(url, "https://") && !starts_with(url, "mailto:") &&
        !starts_with(url, "tel:"))
      std::abort();
    for (char c : url)
      if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) std::abort();
  }
  // The matcher alone, with the input's two halves as pattern and text.
  ravelin::glob_match(bytes.substr(0, split), split == std::string_view::npos ? "" : bytes.substr(split + 1));
  return 0;
}
