/*
 * Builds a facility's permission manifest: every command in its table gets a generated allow rule
 * and deny rule, extra rules are added over them, and the table's default group becomes the
 * manifest's default group. Rules are keyed by identifier, so a later rule replaces an earlier one
 * with the same name.
 */
#include "trellis/acl/manifest.hpp"

#include <algorithm>

namespace trellis::acl {

// Chosen at compile time; a platform not named here is treated as Linux desktop.
Platform currentPlatform() {
#if defined(__APPLE__)
  return Platform::macos;
#elif defined(_WIN32)
  return Platform::windows;
#elif defined(__ANDROID__)
  return Platform::android;
#else
  return Platform::linuxDesktop;
#endif
}

// (allow, "read_file") gives "allow-read-file"; the rule still lists the command with its
// underscores.
std::string permissionName(Access access, std::string_view command) {
  std::string name = access == Access::allow ? "allow-" : "deny-";
  name += command;
  std::ranges::replace(name, '_', '-');
  return name;
}

namespace {

PermissionRule commandRule(Access access, std::string_view command) {
  PermissionRule rule;
  rule.identifier = permissionName(access, command);
  auto& commands = access == Access::allow ? rule.allowedCommands : rule.deniedCommands;
  commands.emplace_back(command);
  return rule;
}

}  // namespace

FacilityManifest buildFacilityManifest(const FacilityTable& table, std::vector<PermissionRule> extraRules) {
  FacilityManifest manifest;
  for (const auto command : table.commands) {
    for (const Access access : {Access::allow, Access::deny}) {
      PermissionRule rule = commandRule(access, command);
      manifest.permissions.insert_or_assign(rule.identifier, std::move(rule));
    }
  }
  // An extra rule with a generated identifier replaces that generated rule; the name is copied
  // first because the rule is moved.
  for (auto& rule : extraRules) {
    std::string name = rule.identifier;
    manifest.permissions.insert_or_assign(std::move(name), std::move(rule));
  }
  PermissionGroup group;
  group.identifier = std::string(kDefaultGroupName);
  group.members.assign(table.defaultGroup.begin(), table.defaultGroup.end());
  manifest.defaultGroup = std::move(group);
  return manifest;
}

}  // namespace trellis::acl
