/*
 * Decides whether a command call may run, using a grant table of allowed and denied command grants
 * per command name, and hands out the scope lists stored for facilities and for scope ids.
 * checkCall consults the denied entries first, then keeps the allowed grants whose label patterns
 * and origin both fit the call. The caller gets those grants back rather than a plain yes, so it
 * can go on to look up their scopes with commandScope.
 */
#include "trellis/acl/authority.hpp"

#include <algorithm>

namespace trellis::acl {

namespace {

// A local grant serves local calls; a remote grant serves remote calls from
// pages whose address its URL pattern accepts. Never across the two kinds.
bool originMatches(const GrantOrigin& grant, const CallOrigin& call) {
  if (std::holds_alternative<LocalGrant>(grant)) return std::holds_alternative<LocalOrigin>(call);
  const auto* remoteCall = std::get_if<RemoteOrigin>(&call);
  return remoteCall != nullptr && std::get<RemoteGrant>(grant).pattern.matches(remoteCall->url);
}

bool anyMatches(const std::vector<Glob>& patterns, std::string_view label) {
  return std::ranges::any_of(patterns, [label](const Glob& glob) { return glob.matches(label); });
}

// Webview patterns are tried before window patterns.
bool labelsMatch(const CommandGrant& grant, std::string_view window, std::string_view webview) {
  // A grant with both label lists empty matches no window at all; either list matching is enough.
  return anyMatches(grant.webviews, webview) || anyMatches(grant.windows, window);
}

// Written as a template so any map whose find accepts a string_view works; the grant vector is
// returned by address and lives as long as the table.
template <typename Table>
const std::vector<CommandGrant>* entryFor(const Table& table, std::string_view command) {
  const auto found = table.find(command);
  return found == table.end() ? nullptr : &found->second;
}

}  // namespace

PermissionAuthority::PermissionAuthority(std::map<std::string, FacilityManifest, std::less<>> manifests,
                                         GrantTable table)
    : manifests_(std::move(manifests)), table_(std::move(table)) {}

std::optional<std::vector<CommandGrant>> PermissionAuthority::checkCall(std::string_view command,
                                                                        std::string_view window,
                                                                        std::string_view webview,
                                                                        const CallOrigin& origin) const {
  // A deny entry blocks the call as soon as any of its grants has a matching origin; labels are
  // not checked for denials, so a deny applies in every window.
  if (const auto* denied = entryFor(table_.denied, command)) {
    const bool deniedHere =
        std::ranges::any_of(*denied, [&](const CommandGrant& grant) { return originMatches(grant.origin, origin); });
    if (deniedHere) return std::nullopt;
  }
  const auto* allowed = entryFor(table_.allowed, command);
  // A command with no allow entry is refused, even when no deny entry names it.
  if (allowed == nullptr) return std::nullopt;
  std::vector<CommandGrant> kept;
  for (const auto& grant : *allowed) {
    if (labelsMatch(grant, window, webview) && originMatches(grant.origin, origin)) kept.push_back(grant);
  }
  // Allow entries exist but none fits these labels and this origin: refused, the same as having no
  // entry.
  if (kept.empty()) return std::nullopt;
  return kept;
}

bool PermissionAuthority::hasApplicationManifest() const { return table_.hasApplicationManifest; }

// Returns a copy of the facility's scope lists; nullopt when the facility has no global scope.
std::optional<ScopeLists> PermissionAuthority::globalScope(std::string_view facilityKey) const {
  const auto found = table_.globalScopes.find(facilityKey);
  if (found == table_.globalScopes.end()) return std::nullopt;
  return found->second;
}

std::optional<ScopeLists> PermissionAuthority::commandScope(std::uint64_t scopeId) const {
  const auto found = table_.commandScopes.find(scopeId);
  if (found == table_.commandScopes.end()) return std::nullopt;
  return found->second;
}

}  // namespace trellis::acl
