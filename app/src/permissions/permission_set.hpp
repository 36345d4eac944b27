#pragma once
// What page-callable operations the pages of which window may call, from which origin.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/local_origin.hpp"

namespace ravelin {

// Where a bridge request came from, established by the program from the page's address.
struct RequestOrigin {
  bool local = false;
  std::string url;  // the page's address (kept for remote patterns)
};

// Local when the address is on the program's private origin: its scheme and its host
// exactly, with no user-info or port. Anything else, malformed addresses and the secure
// form of a plain origin included, is remote.
RequestOrigin classify_origin(std::string_view page_url, const LocalOrigin& local);

using ScopeEntry = std::map<std::string, std::string>;  // e.g. {"url": "https://*"}

struct Scope {
  std::vector<ScopeEntry> allow;
  std::vector<ScopeEntry> deny;
};

struct Grant {
  bool local = true;                     // local origin, or remote with a URL pattern
  std::string remote_url_pattern;        // glob, when !local
  std::vector<std::string> window_labels;   // glob patterns
  std::vector<std::string> webview_labels;  // glob patterns
  std::optional<std::uint32_t> scope_id;
};

struct Catalogue;

class PermissionSet {
 public:
  // The grants that allow `operation` for this request, or nothing when refused.
  std::optional<std::vector<const Grant*>> check(std::string_view operation,
                                                 std::string_view window_label,
                                                 std::string_view webview_label,
                                                 const RequestOrigin& origin) const;

  const Scope* area_scope(std::string_view area) const;
  const Scope* grant_scope(const Grant& grant) const;

  std::map<std::string, std::vector<Grant>, std::less<>> grants;
  std::map<std::string, std::vector<Grant>, std::less<>> refusals;
  std::map<std::uint32_t, Scope> operation_scopes;
  std::map<std::string, Scope, std::less<>> area_scopes;
  // Every permission the shell and its plug-ins know (constant data, never changed).
  const Catalogue* catalogue = nullptr;
};

// The program's built-in permission table.
PermissionSet make_permission_set();

// Operation names are area-qualified as "area:operation".
bool is_area_qualified(std::string_view operation);
std::string_view area_of(std::string_view operation);

std::string refusal_text(std::string_view operation);   // "Command X not allowed by ACL"
std::string not_found_text(std::string_view operation); // "Command X not found"

// Glob over the whole text, case-sensitive: "*" any run (including "/"), "?" one
// character, "[...]" one of a set ("a-z" ranges; "!" or "^" first negates). A "["
// without its closing "]" stands for itself.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace ravelin
