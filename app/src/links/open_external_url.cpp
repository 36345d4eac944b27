#include "links/open_external_url.hpp"

#include <algorithm>

#include "shell/command_args.hpp"

namespace ravelin {
namespace {

// Entries name no program, so each holds the default program rule: it admits a request
// only when no program is asked for.
bool entry_matches(const ScopeEntry& entry, const OpenUrlRequest& request) {
  const auto pattern = entry.find("url");
  return pattern != entry.end() && !request.with && glob_match(pattern->second, request.url);
}

bool any_entry_matches(const std::vector<ScopeEntry>& entries, const OpenUrlRequest& request) {
  return std::ranges::any_of(entries,
                             [&](const ScopeEntry& e) { return entry_matches(e, request); });
}

// The system's handlers get the address on a command line or through a shell that splits
// and reads it: an address with a control character or white space in it (a real one has
// them percent-encoded) can carry more than one address, and none of them is let
// through. The length bound is far above a real link and below the length of a command
// line on the systems the program runs on.
constexpr std::size_t longest_address = 8192;

bool plain_address(std::string_view url) {
  return url.size() <= longest_address && std::ranges::none_of(url, [](char c) {
           const auto byte = static_cast<unsigned char>(c);
           return byte <= 0x20 || byte == 0x7f;
         });
}

}  // namespace

Result<OpenUrlRequest> read_open_url_request(std::string_view command, const nlohmann::json& args) {
  RAVELIN_TRY_SET(auto url, required_text(command, args, "url"));
  RAVELIN_TRY_SET(auto with, optional_text(command, args, "with"));
  return OpenUrlRequest{std::move(url), std::move(with)};
}

std::vector<const Scope*> command_scopes(const Command& command, const PermissionSet& permissions) {
  std::vector<const Scope*> scopes;
  if (command.area_scope) scopes.push_back(command.area_scope);
  for (const Grant* grant : command.grants)
    if (const Scope* scope = permissions.grant_scope(*grant)) scopes.push_back(scope);
  return scopes;
}

bool url_in_scope(std::span<const Scope* const> scopes, const OpenUrlRequest& request) {
  if (!plain_address(request.url)) return false;
  bool allowed = false;
  for (const Scope* scope : scopes) {
    if (any_entry_matches(scope->deny, request)) return false;
    allowed = allowed || any_entry_matches(scope->allow, request);
  }
  return allowed;
}

std::string url_refusal_text(const OpenUrlRequest& request) {
  std::string text = "Not allowed to open url " + request.url;
  if (request.with) text += " with " + *request.with;
  return text;
}

Result<nlohmann::json> open_external_url(Port& port, const PermissionSet& permissions, const Command& command) {
  RAVELIN_TRY_SET(auto request, read_open_url_request(command.operation, command.args));
  if (!url_in_scope(command_scopes(command, permissions), request))
    return fail(url_refusal_text(request));
  RAVELIN_TRY(port.open_with_system(request.url));
  return nlohmann::json(nullptr);
}

}  // namespace ravelin
