// The permission check on arbitrary requests: the operation name, the window and web
// view labels and the page's address. It never crashes, and a page the program did not
// serve is never treated as local.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/local_origin.hpp"
#include "permissions/permission_set.hpp"

namespace {

const ravelin::LocalOrigin origin{"ravelin", "", "localhost"};
const ravelin::PermissionSet& permissions() {
  static const ravelin::PermissionSet set = ravelin::make_permission_set();
  return set;
}

// The input cut into fields at zero bytes.
std::string_view field(std::string_view& rest) {
  const auto end = rest.find('\0');
  const auto out = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const auto url = field(rest);
  const auto operation = field(rest);
  const auto window = field(rest);
  const auto webview = field(rest);

  const auto request_origin = ravelin::classify_origin(url, origin);
  if (request_origin.local) {
    // Exactly the private origin, then the path, the query or the fragment.
    const std::string exact = origin.str();
    if (url.substr(0, exact.size()) != exact) std::abort();
    if (url.size() > exact.size() && std::string_view("/?#").find(url[exact.size()]) == std::string_view::npos)
      std::abort();
  }
  const auto grants = permissions().check(operation, window, webview, request_origin);
  if (grants && !request_origin.local) std::abort();  // the service's pages get nothing
  if (ravelin::is_area_qualified(operation)) permissions().area_scope(ravelin::area_of(operation));
  return 0;
}
