#include "permissions/permission_set.hpp"

#include <algorithm>

#include "config/shell_config.hpp"
#include "permissions/catalogue.hpp"

namespace ravelin {
namespace {

// The default bundles granted to the pages: the shell core's and the external-opening
// area's. The geometry area's is left out: that plug-in saves and restores on its own.
constexpr std::string_view granted_bundles[] = {"core", "links"};

bool any_glob_matches(const std::vector<std::string>& patterns, std::string_view text) {
  return std::ranges::any_of(patterns, [&](const std::string& p) { return glob_match(p, text); });
}

bool covers(const Grant& grant, std::string_view window_label, std::string_view webview_label,
            const RequestOrigin& origin) {
  const bool origin_matches =
      grant.local ? origin.local
                  : !origin.local && glob_match(grant.remote_url_pattern, origin.url);
  return origin_matches && (any_glob_matches(grant.webview_labels, webview_label) ||
                            any_glob_matches(grant.window_labels, window_label));
}

struct SetMatch {
  bool matched;
  std::size_t end;  // just past the closing "]"
};

// Matches c against the bracketed set that opens at pattern[open]; nothing when the set
// is not closed. A "]" right after the opening (or after the negation) is a member.
std::optional<SetMatch> match_set(std::string_view pattern, std::size_t open, char c) {
  const auto u = static_cast<unsigned char>(c);
  std::size_t i = open + 1;
  const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negated) ++i;
  bool matched = false;
  for (const std::size_t first = i; i < pattern.size(); ++i) {
    if (pattern[i] == ']' && i != first) return SetMatch{matched != negated, i + 1};
    auto low = static_cast<unsigned char>(pattern[i]), high = low;
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      high = static_cast<unsigned char>(pattern[i + 2]);
      i += 2;
    }
    matched = matched || (low <= u && u <= high);
  }
  return std::nullopt;
}

// Matches c against the one-character token at pattern[p]; on a match moves p past it.
bool match_token(std::string_view pattern, std::size_t& p, char c) {
  if (pattern[p] == '?') {
    ++p;
    return true;
  }
  if (pattern[p] == '[') {
    if (auto set = match_set(pattern, p, c)) {
      if (set->matched) p = set->end;
      return set->matched;
    }
  }
  if (pattern[p] != c) return false;
  ++p;
  return true;
}

}  // namespace

// Only the origin's own scheme counts: a page on the secure form of the scheme is not
// served by the program unless the origin itself is the secure one. The engine reports
// canonical (lower-case) addresses, so any other spelling is someone else's page.
RequestOrigin classify_origin(std::string_view page_url, const LocalOrigin& local) {
  RequestOrigin origin{false, std::string(page_url)};
  const std::string prefix = local.scheme + "://";
  if (local.scheme.empty() || local.host.empty() || !page_url.starts_with(prefix)) return origin;
  const std::string_view rest = page_url.substr(prefix.size());
  // Whole authority against the host: user-info, a port or a trailing dot all differ.
  origin.local = rest.substr(0, rest.find_first_of("/?#")) == local.host;
  return origin;
}

std::optional<std::vector<const Grant*>> PermissionSet::check(std::string_view operation,
                                                              std::string_view window_label,
                                                              std::string_view webview_label,
                                                              const RequestOrigin& origin) const {
  if (refusals.contains(operation)) return std::nullopt;
  const auto it = grants.find(operation);
  if (it == grants.end()) return std::nullopt;
  std::vector<const Grant*> matched;
  for (const Grant& grant : it->second)
    if (covers(grant, window_label, webview_label, origin)) matched.push_back(&grant);
  if (matched.empty()) return std::nullopt;
  return matched;
}

const Scope* PermissionSet::area_scope(std::string_view area) const {
  const auto it = area_scopes.find(area);
  return it == area_scopes.end() ? nullptr : &it->second;
}

const Scope* PermissionSet::grant_scope(const Grant& grant) const {
  if (!grant.scope_id) return nullptr;
  const auto it = operation_scopes.find(*grant.scope_id);
  return it == operation_scopes.end() ? nullptr : &it->second;
}

PermissionSet make_permission_set() {
  PermissionSet set;
  const Catalogue& catalogue = permission_catalogue();
  set.catalogue = &catalogue;
  Grant main_window_local;
  main_window_local.window_labels = {std::string(main_window_label)};
  for (auto bundle : granted_bundles) {
    for (const CatalogueEntry* entry : catalogue.resolve(default_bundle_id(bundle))) {
      switch (entry->kind) {
        case EntryKind::allow:
          set.grants[entry->operation].push_back(main_window_local);
          break;
        case EntryKind::deny:
          set.refusals[entry->operation].push_back(main_window_local);
          break;
        case EntryKind::scope: {
          Scope& scope = set.area_scopes[std::string(area_of(entry->identifier))];
          scope.allow.insert(scope.allow.end(), entry->scope.allow.begin(),
                             entry->scope.allow.end());
          scope.deny.insert(scope.deny.end(), entry->scope.deny.begin(), entry->scope.deny.end());
          break;
        }
      }
    }
  }
  return set;
}

bool is_area_qualified(std::string_view operation) {
  return operation.find(':') != std::string_view::npos;
}

std::string_view area_of(std::string_view operation) {
  const auto colon = operation.find(':');
  return colon == std::string_view::npos ? std::string_view{} : operation.substr(0, colon);
}

std::string refusal_text(std::string_view operation) {
  return "Command " + std::string(operation) + " not allowed by ACL";
}

std::string not_found_text(std::string_view operation) {
  return "Command " + std::string(operation) + " not found";
}

// Iterative, backtracking only to the last "*": a failed attempt moves that star's
// match on by one character, so the work stays within pattern length times text length.
bool glob_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = ++p;
      star_text = t;
    } else if (p < pattern.size() && match_token(pattern, p, text[t])) {
      ++t;
    } else if (star != std::string_view::npos) {
      p = star;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace ravelin
