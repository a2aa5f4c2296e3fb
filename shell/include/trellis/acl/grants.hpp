// What the permission manifest grants: per command name, the windows,
// webviews and origins a call may come from, plus the scopes facilities read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "trellis/acl/glob.hpp"
#include "trellis/acl/scope.hpp"
#include "trellis/acl/url_pattern.hpp"

namespace trellis::acl {

// The calling page: local (the local scheme, the base address or a custom
// scheme) or remote with its address.
struct LocalOrigin {
  bool operator==(const LocalOrigin&) const = default;
};
struct RemoteOrigin {
  std::string url;
  bool operator==(const RemoteOrigin&) const = default;
};
using CallOrigin = std::variant<LocalOrigin, RemoteOrigin>;

// A grant's origin kind: local pages, or remote pages whose address matches.
struct LocalGrant {
  bool operator==(const LocalGrant&) const = default;
};
struct RemoteGrant {
  UrlPattern pattern;
  bool operator==(const RemoteGrant&) const = default;
};
using GrantOrigin = std::variant<LocalGrant, RemoteGrant>;

struct CommandGrant {
  std::optional<std::uint64_t> scopeId;
  std::vector<Glob> windows;   // window-label patterns, compiled
  std::vector<Glob> webviews;  // webview-label patterns, compiled
  GrantOrigin origin = LocalGrant{};
  bool operator==(const CommandGrant&) const = default;
};

struct GrantTable {
  std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed;
  std::map<std::string, std::vector<CommandGrant>, std::less<>> denied;
  std::map<std::uint64_t, ScopeLists> commandScopes;
  std::map<std::string, ScopeLists, std::less<>> globalScopes;
  bool hasApplicationManifest = false;
};

}  // namespace trellis::acl
