#pragma once
// Reading a command's arguments, as pages send them, with the bridge's argument errors.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ravelin {

inline std::string argument_error(std::string_view operation, std::string_view detail) {
  return "invalid args for command " + std::string(operation) + ": " + std::string(detail);
}

// The key's text; nothing when it is absent or null; an error when it is not text.
inline std::expected<std::optional<std::string>, std::string> optional_text(std::string_view operation,
                                                                            const nlohmann::json& args,
                                                                            const char* key) {
  if (!args.is_object()) return std::nullopt;
  const auto it = args.find(key);
  if (it == args.end() || it->is_null()) return std::nullopt;
  if (!it->is_string())
    return std::unexpected(argument_error(
        operation, std::string("invalid type for key ") + key + ": expected a string, got " + it->type_name()));
  return it->get<std::string>();
}

inline std::expected<std::string, std::string> required_text(std::string_view operation,
                                                             const nlohmann::json& args, const char* key) {
  RAVELIN_TRY_SET(auto text, optional_text(operation, args, key));
  if (!text) return std::unexpected(argument_error(operation, std::string("missing required key ") + key));
  return std::move(*text);
}

}  // namespace ravelin
