#include <gtest/gtest.h>

#include "base/utf16.hpp"
#include "base/utf8.hpp"

namespace ravelin {
namespace {

TEST(Utf16, RoundTripsEveryPlane) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"", ""},
      {u"C:\\Users\\ana", "C:\\Users\\ana"},
      {u"\u00e9", "\xC3\xA9"},                       // 2 bytes
      {u"\u20ac\uffff", "\xE2\x82\xAC\xEF\xBF\xBF"},  // 3 bytes, top of the basic plane
      {u"\U0001F600", "\xF0\x9F\x98\x80"},           // a surrogate pair, 4 bytes
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& [wide, narrow] : cases) {
    EXPECT_EQ(utf16_to_utf8(wide), narrow);
    EXPECT_EQ(utf8_to_utf16(narrow), wide);
  }
}

// A Windows command line may carry any 16-bit units; the hand-off must notice the
// ones that are not text rather than pass them on as if they were.
TEST(Utf16, UnpairedSurrogatesFailTheUtf8CheckAndAreRepaired) {
  const std::u16string cases[] = {
      std::u16string(1, char16_t(0xD800)),          // lone high
      std::u16string(1, char16_t(0xDFFF)),          // lone low
      std::u16string{u'a', char16_t(0xDBFF), u'b'},  // high followed by no low
      std::u16string{char16_t(0xDC00), char16_t(0xD800)},  // the pair reversed
  };
  for (const auto& wide : cases) {
    const std::string narrow = utf16_to_utf8(wide);
    EXPECT_FALSE(is_valid_utf8(narrow));
    const std::string repaired = to_valid_utf8(narrow);
    EXPECT_TRUE(is_valid_utf8(repaired));
    EXPECT_NE(repaired.find("\xEF\xBF\xBD"), std::string::npos);
  }
}

TEST(Utf16, InvalidUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(utf8_to_utf16("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(utf8_to_utf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // no surrogate comes out
  EXPECT_EQ(utf8_to_utf16("\xE2\x82"), u"\uFFFD");
}

}  // namespace
}  // namespace ravelin
