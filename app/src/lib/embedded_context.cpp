/*
 * Gathers configuration, permissions and assets into one context, whose package name and version
 * are copied from its configuration.
 */
#include "config/embedded_context.hpp"

namespace ravelin {

EmbeddedContext make_embedded_context() {
  EmbeddedContext context{make_shell_config(), make_permission_set(), &embedded_assets(), {}, {}};
  context.package_name = context.config.product_name;
  context.package_version = context.config.version;
  return context;
}

}  // namespace ravelin
