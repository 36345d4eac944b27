/*
 * Checks that z85_encode turns every four bytes into five characters and gives no value for input
 * that is not a multiple of four.
 */
#include <gtest/gtest.h>

#include <array>

#include "shell/z85.hpp"

namespace ravelin {
namespace {

TEST(Z85, EncodesTheReferenceVector) {
  const std::array<std::uint8_t, 8> hello{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(hello), "HelloWorld");
}

TEST(Z85, EncodesExtremesAndRefusesPartialBlocks) {
  EXPECT_EQ(z85_encode(std::array<std::uint8_t, 4>{0, 0, 0, 0}), "00000");
  EXPECT_EQ(z85_encode(std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}), "%nSc0");
  // 16 bytes are four blocks, hence 4 x 5 = 20 characters.
  EXPECT_EQ(z85_encode(std::array<std::uint8_t, 16>{})->size(), 20u);
  EXPECT_EQ(z85_encode(std::array<std::uint8_t, 3>{1, 2, 3}), std::nullopt);
}

}  // namespace
}  // namespace ravelin
