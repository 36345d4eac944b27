#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>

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

Result<int> open_settings() { return fail(os_error("cannot open settings.json", 2)); }
Result<int> load_settings() { return with_context("cannot load the settings", open_settings()); }

TEST(Error, ASystemFailureKeepsItsCodeThroughEveryContextAdded) {
  EXPECT_EQ(open_settings().error().message, "cannot open settings.json (os error 2)");
  const Error loaded = load_settings().error();
  const Error started = loaded.context("cannot start");
  EXPECT_EQ(started.message, "cannot start: cannot load the settings: cannot open settings.json (os error 2)");
  EXPECT_EQ(started.code, 2);
  EXPECT_EQ(loaded.message, "cannot load the settings: cannot open settings.json (os error 2)")
      << "adding context changed the original";
  // The standard library's codes, with their own text and no number in it.
  const Error missing = os_error(std::make_error_code(std::errc::no_such_file_or_directory)).context("cannot read");
  EXPECT_EQ(missing.message, "cannot read: " + std::generic_category().message(ENOENT));
  EXPECT_EQ(missing.code, ENOENT);
  // Errors no system call made have no code, and a result that succeeded passes through.
  EXPECT_EQ(Error{"refused"}.context("cannot open").code, std::nullopt);
  EXPECT_EQ(with_context("cannot parse", parse_digit('7')), 7);
}

}  // namespace
}  // namespace ravelin
