#include <gtest/gtest.h>

#include <string>

#include "base/error.hpp"

namespace ravelin {
namespace {

Result<int> parse_digit(char c) {
  if (c < '0' || c > '9') return fail(std::string("not a digit: ") + c);
  return c - '0';
}

Status check_digit(char c) {
  RAVELIN_TRY(parse_digit(c));
  return {};
}

// Two steps in one function, so the second declaration needs a name of its own.
Result<int> sum_of_digits(char a, char b) {
  RAVELIN_TRY_SET(const int first, parse_digit(a));
  RAVELIN_TRY_SET(const int second, parse_digit(b));
  return first + second;
}

std::expected<std::string, std::string> shout(std::expected<std::string, std::string> word) {
  RAVELIN_TRY_SET(auto text, std::move(word));
  return text + "!";
}

TEST(Error, TryPassesTheFirstErrorUpAndTheValueOn) {
  EXPECT_EQ(sum_of_digits('3', '4'), 7);
  EXPECT_EQ(sum_of_digits('x', '4').error().message, "not a digit: x");
  EXPECT_EQ(sum_of_digits('3', 'y').error().message, "not a digit: y");
  EXPECT_TRUE(check_digit('5'));
  EXPECT_EQ(check_digit('z').error().message, "not a digit: z");
  // Any error type the enclosing result accepts, such as a command's error text.
  EXPECT_EQ(shout("hey"), "hey!");
  EXPECT_EQ(shout(std::unexpected(std::string("gone"))).error(), "gone");
}

TEST(Error, OsErrorTextCarriesTheSystemsCode) {
  EXPECT_EQ(os_error_text("failed to open", 2), "failed to open (os error 2)");
}

}  // namespace
}  // namespace ravelin
