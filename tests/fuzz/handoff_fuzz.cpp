// The hand-off message as the running instance receives it: the socket's framing, then
// the payload. Neither crashes on any bytes, what comes out is valid UTF-8, and an
// activation token is printable ASCII of bounded length.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/utf8.hpp"
#include "instance/handoff.hpp"
#include "platform/posix/instance_ipc.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  constexpr std::size_t largest = 1024;
  const auto read = ravelin::posix::parse_frame(bytes, largest);
  if (read.state == ravelin::posix::FrameRead::complete &&
      (read.frame.payload.size() > largest || read.frame.payload.size() + 8 > bytes.size()))
    std::abort();
  const auto handoff = ravelin::decode_handoff_payload(bytes);
  if (!ravelin::is_valid_utf8(handoff.cwd)) std::abort();
  for (const auto& arg : handoff.args)
    if (!ravelin::is_valid_utf8(arg)) std::abort();
  if (handoff.activation_token.size() > ravelin::largest_activation_token) std::abort();
  for (const char c : handoff.activation_token)
    if (c < 0x20 || c > 0x7e) std::abort();
  return 0;
}
