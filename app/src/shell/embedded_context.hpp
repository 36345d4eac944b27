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

// The program's own context. Its content table is the one the program's executable links
// (ravelin_add_program): defined here, this is compiled where the program asks for it, so
// the shell's library needs no content table.
inline EmbeddedContext make_embedded_context() {
  EmbeddedContext context{make_shell_config(), make_permission_set(), &embedded_assets(), {}, {}};
  context.package_name = context.config.product_name;
  context.package_version = context.config.version;
  return context;
}

}  // namespace ravelin
