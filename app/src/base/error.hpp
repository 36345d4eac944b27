#pragma once
// Errors are values: every fallible operation returns Result<T> or Status, and neither
// can be dropped without a word. Pass an error up with RAVELIN_TRY / RAVELIN_TRY_SET;
// drop one on purpose with ignore_failure.

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace ravelin {

struct Error {
  std::string message;  // printable description, shown as-is where a text is fixed
};

// std::expected, which libstdc++ 12 does not mark [[nodiscard]].
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using std::expected<T, Error>::expected;
  Result(std::expected<T, Error> other) : std::expected<T, Error>(std::move(other)) {}
};
using Status = Result<void>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

// "<message> (os error N)": a system call's failure with the system's own code.
inline std::string os_error_text(std::string_view message, long code) {
  return std::string(message) + " (os error " + std::to_string(code) + ")";
}

// Drops a result whose failure changes nothing for the caller (a best-effort step).
// One name, so every such place can be found.
template <class R>
void ignore_failure(R&&) {}

}  // namespace ravelin

#define RAVELIN_TRY_CONCAT_(a, b) a##b
#define RAVELIN_TRY_NAME_(line) RAVELIN_TRY_CONCAT_(ravelin_try_, line)

// RAVELIN_TRY(expr); returns the error of a failed result from the enclosing function.
// Works for any std::expected whose error type the function's own result accepts.
#define RAVELIN_TRY(...)                                                      \
  do {                                                                        \
    if (auto ravelin_try_result = (__VA_ARGS__); !ravelin_try_result)         \
      return std::unexpected(std::move(ravelin_try_result).error());          \
  } while (false)

// RAVELIN_TRY_SET(auto name, expr); declares `name` from the value of a successful
// result, or returns its error from the enclosing function.
#define RAVELIN_TRY_SET(declaration, ...)                                     \
  auto RAVELIN_TRY_NAME_(__LINE__) = (__VA_ARGS__);                           \
  if (!RAVELIN_TRY_NAME_(__LINE__))                                           \
    return std::unexpected(std::move(RAVELIN_TRY_NAME_(__LINE__)).error());   \
  declaration = std::move(*RAVELIN_TRY_NAME_(__LINE__))
