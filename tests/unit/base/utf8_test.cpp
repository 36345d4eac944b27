#include <gtest/gtest.h>

#include "base/utf8.hpp"

namespace ravelin {
namespace {

// `count` replacement characters.
std::string fffd(int count = 1) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "\xEF\xBF\xBD";
  return out;
}

TEST(ValidUtf8, ReplacesEachIllFormedSubpart) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain ascii", "plain ascii"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},  // 2, 3, 4 bytes
      {fffd(), fffd()},
      // Appended rather than prepended: at -O3 GCC 12 warns, wrongly, that inserting at the
      // front of a temporary string overlaps itself (-Wrestrict).
      {"a\xFF" "b", std::string("a").append(fffd()).append("b")},
      {"\x80", fffd()},                 // lone continuation byte
      {"\xC3", fffd()},                 // truncated at the end
      {"\xE2\x82" "x", fffd() + "x"},   // truncated: one replacement for the whole subpart
      {"\xF0\x9F\x98", fffd()},
      {"\xC0\xAF", fffd(2)},            // overlong
      {"\xE0\x80\xAF", fffd(3)},        // overlong
      {"\xED\xA0\x80", fffd(3)},        // surrogate
      {"\xF4\x90\x80\x80", fffd(4)},    // above U+10FFFF
      {"\xC3\xC3\xA9", fffd() + "\xC3\xA9"},  // the byte that breaks a sequence starts the next
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(to_valid_utf8(in), out) << "input: " << ::testing::PrintToString(in);
  }
}

}  // namespace
}  // namespace ravelin
