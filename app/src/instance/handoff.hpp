#pragma once
// The message in which a later launch hands its working directory and command line to
// the running instance. Builds of different versions talk through it, so its bytes
// are fixed: UTF-8 text, the working directory, then every argument (program first),
// joined by "|", followed by one zero byte. Nothing is escaped: an argument holding
// "|" arrives split.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin {

// A launch the desktop started (from its menu, say) may carry the desktop's permission
// to take the focus: an X11 startup-notification id (DESKTOP_STARTUP_ID) or a Wayland
// activation token (XDG_ACTIVATION_TOKEN). It travels after the payload's terminating
// zero, where a reader of the payload alone stops, so launches and instances of other
// versions still understand each other. Only printable ASCII up to this length is a
// token; anything else is dropped.
inline constexpr std::size_t largest_activation_token = 4096;

struct InstanceHandoff {
  std::string cwd;
  std::vector<std::string> args;
  std::string activation_token{};  // empty when the launch had none
  friend bool operator==(const InstanceHandoff&, const InstanceHandoff&) = default;
};

// Builds the payload, terminating zero included, from the bytes the system gave: a
// working directory that is not valid UTF-8 is sent empty; an argument that is not has
// each invalid sequence replaced by U+FFFD, so a launch is never stopped by its arguments.
// The token, when valid, follows the terminating zero.
std::string encode_handoff_payload(std::string_view cwd, std::span<const std::string> args,
                                   std::string_view activation_token = {});

// The most pieces (the working directory and the arguments) a payload is split into.
// Linux's usual 2 MiB command-line limit holds about 233,000 empty arguments and a Windows
// command line 32,767 characters, so no launch comes near it; a message of nothing but
// "|" would otherwise cost the running instance a string per byte.
inline constexpr std::size_t largest_handoff_pieces = std::size_t{1} << 18;

// Reads a received payload: the bytes up to the first zero byte (never past `payload`),
// decoded as UTF-8 with U+FFFD for invalid sequences, split at every "|" until there are
// largest_handoff_pieces pieces; the last piece keeps the rest of the text. What follows
// the zero is the activation token, if it is a valid one.
InstanceHandoff decode_handoff_payload(std::string_view payload);

// The launch's activation token from its environment (XDG_ACTIVATION_TOKEN, else
// DESKTOP_STARTUP_ID); empty when it has none or it is not a valid token.
std::string activation_token_from_environment();

}  // namespace ravelin
