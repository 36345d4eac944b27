#pragma once
// open_external_url: checks an address against the external-opening scopes and hands it
// to the system's default handler.

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "permissions/permission_set.hpp"
#include "shell/area.hpp"
#include "port/port.hpp"

namespace ravelin {

struct OpenUrlRequest {
  std::string url;
  std::optional<std::string> with;  // a program to open it with
};

// Reads `url` (required text) and `with` (optional text; null counts as absent). The
// error is the argument error text for the page.
Result<OpenUrlRequest> read_open_url_request(std::string_view command, const nlohmann::json& args);

// The scopes that apply to a command: its area's, then those of the grants that allowed it.
std::vector<const Scope*> command_scopes(const Command& command, const PermissionSet& permissions);

// An address with a control character or white space in it, or longer than 8 KiB, is
// refused. Otherwise a matching denied entry refuses; a matching allowed entry admits;
// nothing else does. An entry matches when its "url" pattern matches the whole address and its
// program rule admits `with`.
bool url_in_scope(std::span<const Scope* const> scopes, const OpenUrlRequest& request);

// "Not allowed to open url <url>", plus " with <program>" when one was given.
std::string url_refusal_text(const OpenUrlRequest& request);

// The whole operation: arguments, scope, then the system's handler. Success is JSON null;
// a failure of the handler is passed on with the port's text unchanged.
Result<nlohmann::json> open_external_url(Port& port, const PermissionSet& permissions, const Command& command);

}  // namespace ravelin
