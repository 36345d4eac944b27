#pragma once
// reveal_item_in_dir: shows a file or folder selected in the system's file manager, for a
// path that the external-opening scopes admit.

#include <span>
#include <string>

#include "permissions/permission_set.hpp"
#include "shell/area.hpp"
#include "port/port.hpp"

namespace ravelin {

// Scopes admit paths by entries with a "path" pattern, matched as addresses are: a
// matching denied entry refuses, a matching allowed entry admits, nothing else does.
// Entries without a "path" (address entries) neither admit nor refuse a path.
bool path_in_scope(std::span<const Scope* const> scopes, const std::string& path);

// The whole operation: `path` (required, absolute), the scope, then the file manager.
Result<nlohmann::json> reveal_item_in_dir(Port& port, const PermissionSet& permissions, const Command& command);

}  // namespace ravelin
