#pragma once
// Errors are values: every fallible operation returns Result<T> or Status.

#include <expected>
#include <string>
#include <utility>

namespace ravelin {

struct Error {
  std::string message;  // printable description, shown as-is where a text is fixed
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

}  // namespace ravelin
