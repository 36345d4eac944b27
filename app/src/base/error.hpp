#pragma once
// Errors are values: every fallible operation returns Result<T> or Status, and neither
// can be dropped without a word. Pass an error up with RAVELIN_TRY / RAVELIN_TRY_SET,
// say what was being done with with_context; drop one on purpose with ignore_failure.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace ravelin {

struct Error {
  std::string message;  // printable description, shown as-is where a text is fixed
  // The failed system call's own code, as that system gives it (errno, a Windows error
  // code or HRESULT, a GLib error's code); nothing when no system call failed.
  std::optional<long long> code = std::nullopt;

  // The same failure as seen from what was being done: "<what>: <message>", code kept.
  Error context(std::string_view what) const& { return Error(*this).context(what); }
  Error context(std::string_view what) && {
    message = std::string(what) + ": " + message;
    return std::move(*this);
  }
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
inline std::unexpected<Error> fail(Error error) { return std::unexpected(std::move(error)); }

// A system call's failure, "<message> (os error N)", with the system's own code.
inline Error os_error(std::string_view message, long long code) {
  return {std::string(message) + " (os error " + std::to_string(code) + ")", code};
}
// A failure the standard library reports: the code's own text, and the code.
inline Error os_error(const std::error_code& error) { return {error.message(), error.value()}; }

// The result, its error (if any) read in the wider context `what` (see Error::context).
template <class T>
Result<T> with_context(std::string_view what, Result<T> result) {
  if (!result) return std::unexpected(std::move(result).error().context(what));
  return result;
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
