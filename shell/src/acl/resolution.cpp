/*
 * Resolves capabilities against facility manifests into one GrantTable of allowed and denied
 * commands and their scopes. For each capability that applies on the current platform, a Resolver
 * first builds origin grant templates into origins_: one for local content and one per remote URL
 * pattern, all carrying the compiled window and webview globs. It then expands each permission
 * identifier recursively through permission groups down to single rules. apply copies the
 * templates onto each rule's commands and files the rule's scope lists either under a numbered
 * command scope or under the facility's global scopes. origins_ holds only the current
 * capability's templates, so add must set it before expanding.
 */
#include <algorithm>
#include <set>

#include "trellis/acl/capability.hpp"

namespace trellis::acl {

namespace {

struct PermissionRef {
  std::string key;
  std::string name;
  std::string full() const { return key + ":" + name; }
};

// "core:window:default" is name "default" of key "core:window". A bare name
// belongs to the facility whose group names it, or at the top level to the
// application's own manifest.
PermissionRef splitIdentifier(std::string_view identifier, std::string_view enclosingKey) {
  // The last colon splits, so the key may itself contain colons: "core:window:default" gives key
  // "core:window" and name "default".
  const std::size_t colon = identifier.rfind(':');
  if (colon != std::string_view::npos) {
    return {std::string(identifier.substr(0, colon)), std::string(identifier.substr(colon + 1))};
  }
  const std::string_view key = enclosingKey.empty() ? kApplicationManifestKey : enclosingKey;
  return {std::string(key), std::string(identifier)};
}

bool holdsOn(const std::optional<std::vector<Platform>>& platforms) {
  // An absent platform list means the item holds on every platform.
  return !platforms || std::ranges::find(*platforms, currentPlatform()) != platforms->end();
}

void appendUnique(std::vector<CommandGrant>& grants, const CommandGrant& grant) {
  // Uses CommandGrant equality, so the same origin and scope reached through two rules or two
  // capabilities is stored once.
  if (std::ranges::find(grants, grant) == grants.end()) grants.push_back(grant);
}

void appendItems(std::vector<ScopeItem>& to, const std::optional<std::vector<ScopeItem>>& items) {
  if (items) to.insert(to.end(), items->begin(), items->end());
}

class Resolver {
 public:
  explicit Resolver(const ManifestMap& manifests) : manifests_(manifests) {
    table_.hasApplicationManifest = manifests.contains(kApplicationManifestKey);
  }

  std::expected<void, ResolveError> add(const Capability& capability) {
    // A capability for another platform is skipped without error.
    if (!holdsOn(capability.platforms)) return {};
    auto origins = grantTemplates(capability);
    if (!origins) return std::unexpected(origins.error());
    origins_ = std::move(*origins);
    for (const auto& identifier : capability.permissions) {
      // A fresh path for each top-level identifier; expand uses it to detect groups that contain
      // themselves.
      std::vector<std::string> path;
      if (auto ok = expand(identifier, {}, path); !ok) return ok;
    }
    return {};
  }

  GrantTable take() { return std::move(table_); }

 private:
  // One grant per origin kind the capability covers, without a scope yet.
  static std::expected<std::vector<CommandGrant>, ResolveError> grantTemplates(const Capability& capability) {
    CommandGrant base;
    for (const auto& [patterns, globs] : {std::pair{&capability.windows, &base.windows},
                                          std::pair{&capability.webviews, &base.webviews}}) {
      for (const auto& pattern : *patterns) {
        auto glob = Glob::compile(pattern);
        if (!glob) return std::unexpected(ResolveError{"capability " + capability.identifier + ": " + glob.error().message});
        globs->push_back(std::move(*glob));
      }
    }
    std::vector<CommandGrant> grants;
    // A capability that is neither local nor has remote URLs yields no templates, and apply then
    // adds no command grants for it.
    if (capability.local) grants.push_back(base);
    for (const auto& url : capability.remoteUrls) {
      auto pattern = UrlPattern::parse(url);
      if (!pattern) {
        return std::unexpected(
            ResolveError{"capability " + capability.identifier + ": URL pattern " + url + ": " + pattern.error().message});
      }
      // Every remote grant copies the same window and webview globs from base.
      CommandGrant remote = base;
      remote.origin = RemoteGrant{std::move(*pattern)};
      grants.push_back(std::move(remote));
    }
    return grants;
  }

  std::expected<void, ResolveError> expand(std::string_view identifier, std::string_view enclosingKey,
                                           std::vector<std::string>& path) {
    const PermissionRef ref = splitIdentifier(identifier, enclosingKey);
    const auto manifest = manifests_.find(ref.key);
    if (manifest == manifests_.end()) {
      return std::unexpected(ResolveError{"unknown permission " + ref.full() + ": no manifest for " + ref.key});
    }
    const std::string full = ref.full();
    // path holds only the groups being expanded right now, so a group reached twice through
    // different branches is allowed, while a group containing itself, directly or through others,
    // fails.
    if (std::ranges::find(path, full) != path.end()) {
      return std::unexpected(ResolveError{"permission group " + full + " contains itself"});
    }
    // Groups are looked up first, so a group shadows a single permission of the same name in that
    // manifest.
    const PermissionGroup* group = findGroup(manifest->second, ref.name);
    if (group != nullptr) {
      path.push_back(full);
      for (const auto& member : group->members) {
        // Members are resolved with this group's key as the enclosing key, so a bare "read" inside
        // a group of "fs" means "fs:read".
        if (auto ok = expand(member, ref.key, path); !ok) return ok;
      }
      path.pop_back();
      return {};
    }
    const auto rule = manifest->second.permissions.find(ref.name);
    if (rule == manifest->second.permissions.end()) {
      return std::unexpected(ResolveError{"unknown permission " + full});
    }
    apply(ref.key, rule->second);
    return {};
  }

  static const PermissionGroup* findGroup(const FacilityManifest& manifest, std::string_view name) {
    if (name == kDefaultGroupName && manifest.defaultGroup) return &*manifest.defaultGroup;
    const auto group = manifest.groups.find(name);
    return group == manifest.groups.end() ? nullptr : &group->second;
  }

  void apply(const std::string& key, const PermissionRule& rule) {
    // A rule for another platform adds nothing, even when its group holds on this one.
    if (!holdsOn(rule.platforms)) return;
    const std::string ruleId = key + ":" + rule.identifier;
    const bool hasScope = rule.scopeAllow || rule.scopeDeny;
    const bool hasCommands = !rule.allowedCommands.empty() || !rule.deniedCommands.empty();
    std::optional<std::uint64_t> scopeId;
    // A rule with both a scope and commands gets one numbered command scope that its grants point
    // to.
    if (hasScope && hasCommands) scopeId = commandScopeFor(ruleId, rule);
    // A scope without commands goes to the facility's global scopes, and only the first time a
    // given rule is applied, so reaching it through several groups does not repeat its items.
    if (hasScope && !hasCommands && globalScopeRules_.insert(ruleId).second) {
      ScopeLists& lists = table_.globalScopes[key];
      appendItems(lists.allow, rule.scopeAllow);
      appendItems(lists.deny, rule.scopeDeny);
    }
    for (const auto& [commands, target] : {std::pair{&rule.allowedCommands, &table_.allowed},
                                           std::pair{&rule.deniedCommands, &table_.denied}}) {
      for (const auto& command : *commands) {
        // Checked before the map is indexed, so no empty command entry is created.
        if (origins_.empty()) break;
        auto& grants = (*target)[commandName(key, command)];
        // Each template is copied, so setting scopeId never alters origins_.
        for (CommandGrant grant : origins_) {
          grant.scopeId = scopeId;
          appendUnique(grants, grant);
        }
      }
    }
  }

  std::uint64_t commandScopeFor(const std::string& ruleId, const PermissionRule& rule) {
    // The id is size() + 1, computed before insertion, so ids start at 1 and follow first-seen
    // order; a rule seen again keeps its id and its lists are not appended a second time.
    const auto [entry, inserted] = ruleScopeIds_.try_emplace(ruleId, ruleScopeIds_.size() + 1);
    if (inserted) {
      ScopeLists& lists = table_.commandScopes[entry->second];
      appendItems(lists.allow, rule.scopeAllow);
      appendItems(lists.deny, rule.scopeDeny);
    }
    return entry->second;
  }

  const ManifestMap& manifests_;
  GrantTable table_;
  std::vector<CommandGrant> origins_;
  std::set<std::string, std::less<>> globalScopeRules_;
  std::map<std::string, std::uint64_t, std::less<>> ruleScopeIds_;
};

}  // namespace

// Commands of the application's own manifest keep their bare names; others become
// "plugin:<facility>|<command>" with a leading "core:" dropped, so "core:window" and "close" give
// "plugin:window|close".
std::string commandName(std::string_view facilityKey, std::string_view command) {
  if (facilityKey == kApplicationManifestKey) return std::string(command);
  std::string_view facility = facilityKey;
  if (facility.starts_with("core:")) facility.remove_prefix(5);
  std::string name = "plugin:";
  name += facility;
  name += '|';
  name += command;
  return name;
}

std::expected<GrantTable, ResolveError> resolveGrants(std::span<const Capability> capabilities,
                                                      const ManifestMap& manifests) {
  Resolver resolver(manifests);
  for (const auto& capability : capabilities) {
    if (auto ok = resolver.add(capability); !ok) return std::unexpected(ok.error());
  }
  return resolver.take();
}

std::expected<GrantTable, ResolveError> resolveGrants(const Capability& capability, const ManifestMap& manifests) {
  // Wraps the single capability in a one-element span.
  return resolveGrants(std::span<const Capability>(&capability, 1), manifests);
}

}  // namespace trellis::acl
