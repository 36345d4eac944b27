/*
 * Reveals an item once its path has proved absolute, been normalized and passed the command's
 * scopes, in that order. The scopes are collected as for opening an address. The normalized text
 * is what gets matched, named in a refusal and handed to the port, so the path checked is the path
 * shown.
 */
#include "links/reveal_item.hpp"

#include <algorithm>

#include "links/open_external_url.hpp"
#include "shell/command_args.hpp"
#include "shell/path_rules.hpp"

namespace ravelin {
namespace {

bool any_path_matches(const std::vector<ScopeEntry>& entries, const std::string& path) {
  return std::ranges::any_of(entries, [&](const ScopeEntry& entry) {
    const auto pattern = entry.find("path");
    return pattern != entry.end() && glob_match(pattern->second, path);
  });
}

}  // namespace

bool path_in_scope(std::span<const Scope* const> scopes, const std::string& path) {
  bool allowed = false;
  for (const Scope* scope : scopes) {
    // A denial in a later scope overrides an earlier allowance, so the loop cannot stop at the
    // first allowed match; with no scopes the answer is false.
    if (any_path_matches(scope->deny, path)) return false;
    allowed = allowed || any_path_matches(scope->allow, path);
  }
  return allowed;
}

Result<nlohmann::json> reveal_item_in_dir(Port& port, const PermissionSet& permissions, const Command& command) {
  RAVELIN_TRY_SET(auto path, required_text(command.operation, command.args, "path"));
  if (!path_is_absolute(native_path_style, path))
    return fail(argument_error(command.operation, "the path must be absolute: " + path));
  // ".." is resolved first, so that a pattern cannot be left by climbing out of it.
  const std::string normalized = normalize_path(native_path_style, path);
  if (!path_in_scope(command_scopes(command, permissions), normalized))
    return fail("Not allowed to reveal path " + normalized);
  // u8path reads the text as UTF-8; a path built directly from the string would use the system's
  // narrow encoding, which on Windows may differ.
  RAVELIN_TRY(port.reveal_in_folder(std::filesystem::u8path(normalized)));
  return nlohmann::json(nullptr);
}

}  // namespace ravelin
