#include "instance/handoff.hpp"

#include <gtest/gtest.h>

namespace ravelin {
namespace {

using namespace std::string_literals;

const std::string fffd = "\xEF\xBF\xBD";

TEST(HandoffPayload, Encodes) {
  struct Case {
    const char* name;
    std::string cwd;
    std::vector<std::string> args;
    std::string payload;
  };
  const Case cases[] = {
      {"working folder and arguments", "C:\\Work", {"app.exe", "--flag", "value"}, "C:\\Work|app.exe|--flag|value\0"s},
      {"unknown working folder", "", {"app"}, "|app\0"s},
      {"argument holding the separator, empty argument", "/w", {"app", "a|b", ""}, "/w|app|a|b|\0"s},
      {"non-ASCII text kept", "/home/zo\xC3\xAB", {"\xF0\x9F\x98\x80"}, "/home/zo\xC3\xAB|\xF0\x9F\x98\x80\0"s},
      {"working folder not UTF-8: empty", "/tmp/\xFF", {"app"}, "|app\0"s},
      {"working folder with a surrogate: empty", "/\xED\xA0\x80", {"app"}, "|app\0"s},
      {"working folder with an overlong form: empty", "/\xC0\xAF", {"app"}, "|app\0"s},
      {"working folder cut inside a sequence: empty", "/\xE2\x82", {"app"}, "|app\0"s},
      {"argument not UTF-8: replaced", "/w", {"app", "a\xFF" "b"}, "/w|app|a" + fffd + "b" + "\0"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encode_handoff_payload(c.cwd, c.args), c.payload);
  }
}

// The token rides after the zero: the payload's own bytes stay what every version reads.
TEST(HandoffPayload, CarriesAValidActivationTokenAfterThePayload) {
  struct Case {
    const char* name;
    std::string token;
    bool carried;
  };
  const Case cases[] = {
      {"X11 startup id", "openbox-1234-host-ravelin-0_TIME5678", true},
      {"Wayland token with spaces", "a b c", true},
      {"longest", std::string(largest_activation_token, 't'), true},
      {"none", "", false},
      {"too long", std::string(largest_activation_token + 1, 't'), false},
      {"control character", "tok\nen", false},
      {"not ASCII", "tok\xC3\xABn", false},
  };
  const std::vector<std::string> args{"app", "--flag"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string payload = encode_handoff_payload("/w", args, c.token);
    EXPECT_EQ(payload, "/w|app|--flag\0"s + (c.carried ? c.token : ""));
    EXPECT_EQ(decode_handoff_payload(payload), (InstanceHandoff{"/w", args, c.carried ? c.token : ""}));
    // What arrives after the zero is checked again: a sender may be of any kind.
    EXPECT_EQ(decode_handoff_payload("/w|app\0"s + c.token).activation_token, c.carried ? c.token : "");
  }
}

TEST(HandoffPayload, Decodes) {
  struct Case {
    const char* name;
    std::string bytes;
    InstanceHandoff expected;
  };
  const Case cases[] = {
      {"working folder and arguments", "C:\\Work|app.exe|--flag|value\0"s,
       {"C:\\Work", {"app.exe", "--flag", "value"}}},
      {"empty working folder", "|app\0"s, {"", {"app"}}},
      {"empty pieces kept", "/w|app||x|\0"s, {"/w", {"app", "", "x", ""}}},
      {"no separator: no arguments", "/w\0"s, {"/w", {}}},
      {"stops at the first zero byte", "/w|app\0|ignored\0"s, {"/w", {"app"}}},
      {"no zero byte: up to the stated length", "/w|app"s, {"/w", {"app"}}},
      {"empty", ""s, {"", {}}},
      // Each maximal ill-formed subpart becomes one U+FFFD: C0 and AF are never valid;
      // ED A0 would be a surrogate; F0 9F 98 is a valid start cut short.
      {"invalid sequences replaced", "\xC0\xAF|\xED\xA0\x80|\xF0\x9F\x98|ok\0"s,
       {fffd + fffd, {fffd + fffd + fffd, fffd, "ok"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_handoff_payload(c.bytes), c.expected);
  }
}

TEST(HandoffPayload, NeverReadsPastTheStatedLength) {
  const std::string buffer = "/w|app|beyond";
  EXPECT_EQ(decode_handoff_payload(std::string_view(buffer).substr(0, 6)), (InstanceHandoff{"/w", {"app"}}));
}

// A message of nothing but separators must not cost the running instance a piece per
// byte: past the bound the last piece keeps the rest of the text.
TEST(HandoffPayload, SplitsIntoABoundedNumberOfPieces) {
  const std::size_t largest = largest_handoff_pieces;
  const std::string bars(std::size_t{8} << 20, '|');
  const auto handoff = decode_handoff_payload(bars);
  EXPECT_EQ(handoff.cwd, "");
  ASSERT_EQ(handoff.args.size(), largest - 1);
  EXPECT_EQ(handoff.args[largest - 3], "");
  EXPECT_EQ(handoff.args.back(), bars.substr(largest - 1));
}

TEST(HandoffPayload, ArgumentsHoldingTheSeparatorArriveSplit) {
  const std::vector<std::string> args = {"app", "a|b", "", "c"};
  EXPECT_EQ(decode_handoff_payload(encode_handoff_payload("/w", args)),
            (InstanceHandoff{"/w", {"app", "a", "b", "", "c"}}));
}

}  // namespace
}  // namespace ravelin
