/*
 * Turns the JSON arguments of a command into typed values, or into an error text that names the
 * command. ArgumentKind pairs each readable type with a test and the wording for its error.
 * optional_arg does the lookup and the test; required_arg calls it and makes absence an error as
 * well, and the two text functions are shorthands for strings.
 */
#pragma once
// Reading a command's arguments, as pages send them, with the page's argument errors.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.hpp"

namespace ravelin {

inline std::string argument_error(std::string_view operation, std::string_view detail) {
  return "invalid args for command " + std::string(operation) + ": " + std::string(detail);
}

// What a page's JSON value must be to be read as T.
template <class T>
struct ArgumentKind;
template <>
struct ArgumentKind<std::string> {
  static constexpr const char* name = "a string";
  static bool fits(const nlohmann::json& v) { return v.is_string(); }
};
template <>
struct ArgumentKind<bool> {
  static constexpr const char* name = "a boolean";
  static bool fits(const nlohmann::json& v) { return v.is_boolean(); }
};
template <>
struct ArgumentKind<std::uint64_t> {
  static constexpr const char* name = "an unsigned integer";
  // A parsed integer without a minus sign is stored as unsigned, so 5 passes while -5 and 5.0 do
  // not.
  static bool fits(const nlohmann::json& v) { return v.is_number_unsigned(); }
};
template <>
struct ArgumentKind<std::int64_t> {
  static constexpr const char* name = "an integer";
  // True for signed and unsigned storage alike: 5 and -5 pass, 5.0 does not.
  static bool fits(const nlohmann::json& v) { return v.is_number_integer(); }
};
template <>
struct ArgumentKind<double> {
  static constexpr const char* name = "a number";
  // Whole numbers pass too and are converted by the read: 3 becomes 3.0.
  static bool fits(const nlohmann::json& v) { return v.is_number(); }
};
template <>
struct ArgumentKind<nlohmann::json::array_t> {
  static constexpr const char* name = "an array";
  static bool fits(const nlohmann::json& v) { return v.is_array(); }
};
template <>
struct ArgumentKind<nlohmann::json::object_t> {
  static constexpr const char* name = "an object";
  static bool fits(const nlohmann::json& v) { return v.is_object(); }
};

// The key's value; nothing when it is absent or null; an error when it is of another kind.
template <class T>
Result<std::optional<T>> optional_arg(std::string_view operation, const nlohmann::json& args, const char* key) {
  // Arguments that are not an object hold no keys, so required_arg reports a missing key here, not
  // a wrong type.
  if (!args.is_object()) return std::nullopt;
  const auto it = args.find(key);
  if (it == args.end() || it->is_null()) return std::nullopt;
  // Tested before get<T>, which throws for a string or array of another kind and quietly casts
  // between numbers: 1.5 would be read as the integer 1.
  if (!ArgumentKind<T>::fits(*it))
    return fail(argument_error(operation, std::string("invalid type for key ") + key + ": expected " +
                                              ArgumentKind<T>::name + ", got " + it->type_name()));
  return it->get<T>();
}

// A null counts as missing here, while a value of the wrong kind keeps the error from
// optional_arg.
template <class T>
Result<T> required_arg(std::string_view operation, const nlohmann::json& args, const char* key) {
  RAVELIN_TRY_SET(auto value, optional_arg<T>(operation, args, key));
  if (!value) return fail(argument_error(operation, std::string("missing required key ") + key));
  return std::move(*value);
}

inline Result<std::optional<std::string>> optional_text(std::string_view operation, const nlohmann::json& args,
                                                      const char* key) {
  return optional_arg<std::string>(operation, args, key);
}

inline Result<std::string> required_text(std::string_view operation, const nlohmann::json& args, const char* key) {
  return required_arg<std::string>(operation, args, key);
}

}  // namespace ravelin
