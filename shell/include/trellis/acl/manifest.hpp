// Facility manifests: every permission a facility defines (the commands each
// allows or denies, the scope items it carries) and its default group.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "trellis/acl/scope.hpp"

namespace trellis::acl {

// (The Linux value is not named "linux": GNU modes predefine that as a macro.)
enum class Platform { linuxDesktop, macos, windows, android, ios };

// The platform this build runs on.
Platform currentPlatform();

struct PermissionRule {
  std::optional<std::uint64_t> version;
  std::string identifier;  // the permission name, e.g. "allow-set-title"
  std::optional<std::string> description;
  std::vector<std::string> allowedCommands;  // bare command names
  std::vector<std::string> deniedCommands;
  std::optional<std::vector<ScopeItem>> scopeAllow;
  std::optional<std::vector<ScopeItem>> scopeDeny;
  std::optional<std::vector<Platform>> platforms;  // nothing: every platform
  bool operator==(const PermissionRule&) const = default;
};

struct PermissionGroup {
  std::string identifier;  // "default" for a default group
  std::string description;
  // Permission identifiers in stored order: a bare name for a member of the
  // same facility, "key:name" for a member of another.
  std::vector<std::string> members;
  bool operator==(const PermissionGroup&) const = default;
};

struct FacilityManifest {
  std::optional<PermissionGroup> defaultGroup;
  std::map<std::string, PermissionRule, std::less<>> permissions;
  std::map<std::string, PermissionGroup, std::less<>> groups;
  std::optional<nlohmann::json> scopeSchema;
  bool operator==(const FacilityManifest&) const = default;
};

using ManifestMap = std::map<std::string, FacilityManifest, std::less<>>;

// The key reserved for a manifest of the application's own commands.
inline constexpr std::string_view kApplicationManifestKey = "__app-acl__";
inline constexpr std::string_view kDefaultGroupName = "default";

enum class Access { allow, deny };

// "allow-" or "deny-" and the command with every "_" written as "-":
// permissionName(Access::allow, "set_title") is "allow-set-title".
std::string permissionName(Access access, std::string_view command);

// A facility described as data: its commands and its default group.
struct FacilityTable {
  std::string_view key;                            // "core:window"
  std::span<const std::string_view> commands;      // bare names
  std::span<const std::string_view> defaultGroup;  // member identifiers, in order
};

// Builds a manifest by the naming rule: an allow- and a deny-permission for
// every command, plus the extra rules (for example scope-only permissions).
FacilityManifest buildFacilityManifest(const FacilityTable& table, std::vector<PermissionRule> extraRules = {});

}  // namespace trellis::acl
