// Capabilities: which windows and webviews get which permissions, for local
// pages and for remote pages matching URL patterns. Resolving one against the
// facility manifests gives the grant table the authority checks calls with.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "trellis/acl/grants.hpp"
#include "trellis/acl/manifest.hpp"

namespace trellis::acl {

struct Capability {
  std::string identifier;
  std::vector<std::string> windows;      // window-label globs
  std::vector<std::string> webviews;     // webview-label globs
  std::vector<std::string> permissions;  // identifiers: "core:default", "opener:allow-open-url"
  bool local = true;                     // whether local pages get the permissions
  std::vector<std::string> remoteUrls;   // URL patterns of remote pages that get them
  std::optional<std::vector<Platform>> platforms;  // nothing: every platform
};

struct ResolveError {
  std::string message;  // e.g. "unknown permission core:window:allow-fly"
  bool operator==(const ResolveError&) const = default;
};

// Expands each permission identifier (groups recursively, to rules) and
// appends, per allowed or denied command, one grant per origin kind: local
// when the capability covers local pages, one remote grant per URL pattern.
// Scope-only rules feed their facility's global scope; rules with commands
// and scope items get a command scope that their grants name. An unknown
// identifier, a group that contains itself or a malformed pattern is an error.
std::expected<GrantTable, ResolveError> resolveGrants(const Capability& capability, const ManifestMap& manifests);

// Resolves several capabilities into one table, in order.
std::expected<GrantTable, ResolveError> resolveGrants(std::span<const Capability> capabilities,
                                                      const ManifestMap& manifests);

// The name a page sends for a facility command: "plugin:" + the key without a
// leading "core:" + "|" + command ("core:window", "title" gives
// "plugin:window|title"); an application command keeps its bare name.
std::string commandName(std::string_view facilityKey, std::string_view command);

}  // namespace trellis::acl
