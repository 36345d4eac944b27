// A page's message to the bridge, as read before the permission check: any bytes are
// read without crashing or deep recursion; only a message with this run's key gets past
// the reading, and what gets past names a command and carries an object of arguments.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/bridge.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::string_view key = "0123456789abcdefghij";
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto request = ravelin::read_bridge_request(body, key);
  if (request.state != ravelin::BridgeRequest::dropped && body.find(key) == std::string_view::npos) std::abort();
  if (request.state == ravelin::BridgeRequest::valid && !request.args.is_object()) std::abort();
  return 0;
}
