#pragma once
// Every permission the shell and its plug-ins know. Each area has one allowing and one
// refusing entry per operation, possibly scope entries, and a default bundle; the
// program's grants are resolved from default bundles. The catalogue is constant.

#include <string>
#include <string_view>
#include <vector>

#include "permissions/permission_set.hpp"

namespace ravelin {

enum class EntryKind { allow, deny, scope };

struct CatalogueEntry {
  std::string identifier;  // "window:allow-title", "links:allow-default-urls"
  EntryKind kind = EntryKind::allow;
  std::string operation;  // "window:title", for allow and deny entries
  Scope scope;            // for scope entries
};

struct CatalogueArea {
  std::string name;                     // "window"; "core" for the shell core
  std::vector<std::string> operations;  // "window:title", ...
  std::vector<CatalogueEntry> entries;
  // Identifiers of this area's entries, or of other areas' default bundles.
  std::vector<std::string> default_bundle;
};

struct Catalogue {
  std::vector<CatalogueArea> areas;

  const CatalogueArea* area(std::string_view name) const;
  const CatalogueEntry* entry(std::string_view identifier) const;
  // The entries an entry or bundle identifier stands for, nested bundles expanded;
  // empty for an unknown identifier.
  std::vector<const CatalogueEntry*> resolve(std::string_view identifier) const;
};

// An area's default bundle is named "<area>:default".
std::string default_bundle_id(std::string_view area);

const Catalogue& permission_catalogue();

}  // namespace ravelin
