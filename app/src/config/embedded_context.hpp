#pragma once
// Everything compiled into the program that the shell is built from.

#include <string>

#include "config/shell_config.hpp"
#include "origin/asset_table.hpp"
#include "permissions/permission_set.hpp"

namespace ravelin {

struct EmbeddedContext {
  ShellConfig config;
  PermissionSet permissions;
  const AssetTable* assets = nullptr;
  std::string package_name;
  std::string package_version;

  const WindowIcon& default_window_icon() const { return config.default_window_icon; }
};

EmbeddedContext make_embedded_context();

}  // namespace ravelin
