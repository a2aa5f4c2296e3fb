/*
 * Tests resolveGrants, which expands a Capability's permission names through a ManifestMap into a
 * grant table. The table holds allowed and denied command grants, command and global scopes, and a
 * flag for the application manifest. sampleManifests builds a small world with nested groups, a
 * duplicated member, scope-only and scoped rules, a mobile-only rule and a group that reaches
 * itself. The tests cover expansion, direct rule names, scope placement, remote URL grants,
 * platform filtering and bare application command names. A failure table pins the error messages,
 * and a last table pins how commandName joins a facility key and a command.
 */
#include <gtest/gtest.h>

#include <array>

#include "trellis/acl/capability.hpp"

namespace trellis::acl {
namespace {

PermissionRule rule(std::string name, std::vector<std::string> allowed, std::vector<std::string> denied = {}) {
  PermissionRule r;
  r.identifier = std::move(name);
  r.allowedCommands = std::move(allowed);
  r.deniedCommands = std::move(denied);
  return r;
}

// Rules are keyed by identifier, and the default group is always named "default".
FacilityManifest manifest(std::vector<PermissionRule> rules, std::vector<std::string> defaultMembers) {
  FacilityManifest m;
  for (auto& r : rules) m.permissions.emplace(r.identifier, std::move(r));
  m.defaultGroup = PermissionGroup{"default", "", std::move(defaultMembers)};
  return m;
}

// A small world: "core" gathers two facilities' groups, "files" has a
// scope-only rule and a rule with commands and scope, "loop" a group that
// contains itself.
ManifestMap sampleManifests() {
  ManifestMap m;
  // "core" has no rules of its own, only a group of qualified names pointing into two other
  // facilities.
  m.emplace("core", manifest({}, {"core:window:default", "core:app:default"}));
  m.emplace("core:window", manifest({rule("allow-title", {"title"}), rule("deny-close", {}, {"close"}),
                                     rule("allow-close", {"close"})},
                                    {"allow-title", "deny-close"}));
  // The duplicated member checks that a rule reached twice yields one grant.
  m.emplace("core:app", manifest({rule("allow-version", {"version"})}, {"allow-version", "allow-version"}));
  // A rule with no commands carries only scope; resolution files it under the facility's global
  // scope.
  PermissionRule scopeOnly = rule("allow-home", {});
  scopeOnly.scopeAllow = std::vector<ScopeItem>{textMap({{"path", "$HOME/*"}})};
  scopeOnly.scopeDeny = std::vector<ScopeItem>{textMap({{"path", "$HOME/.ssh/*"}})};
  PermissionRule scoped = rule("allow-read-docs", {"read"});
  scoped.scopeAllow = std::vector<ScopeItem>{textMap({{"path", "$DOCS/*"}})};
  // Limited to android and ios, so resolution for this platform leaves it out.
  PermissionRule elsewhere = rule("allow-mobile-only", {"vibrate"});
  elsewhere.platforms = std::vector<Platform>{Platform::android, Platform::ios};
  m.emplace("files", manifest({scopeOnly, scoped, elsewhere}, {"allow-home", "allow-read-docs", "allow-mobile-only"}));
  // loop:default names loop:inner, whose only member "default" leads back to loop:default, forming
  // the cycle.
  FacilityManifest loop = manifest({}, {"loop:inner"});
  loop.groups.emplace("inner", PermissionGroup{"inner", "", {"default"}});
  m.emplace("loop", std::move(loop));
  return m;
}

// Window pattern "main" and the default local setting, with no remote URLs.
Capability capability(std::vector<std::string> permissions) {
  Capability c;
  c.identifier = "test";
  c.windows = {"main"};
  c.permissions = std::move(permissions);
  return c;
}

std::vector<std::string> keysOf(const std::map<std::string, std::vector<CommandGrant>, std::less<>>& table) {
  std::vector<std::string> keys;
  for (const auto& [key, grants] : table) keys.push_back(key);
  return keys;
}

TEST(ResolveGrants, ExpandsGroupsRecursivelyToTheirRules) {
  // core:default reaches allow-title and deny-close in core:window and allow-version (twice) in
  // core:app. allow-close is in no default group, so close appears only as denied. Keys come out
  // sorted because the tables are std::map.
  const auto table = resolveGrants(capability({"core:default"}), sampleManifests());
  ASSERT_TRUE(table.has_value()) << table.error().message;
  EXPECT_EQ(keysOf(table->allowed), (std::vector<std::string>{"plugin:app|version", "plugin:window|title"}));
  EXPECT_EQ(keysOf(table->denied), (std::vector<std::string>{"plugin:window|close"}));
  // The grant has no scope id, window pattern "main", no webview patterns and a local origin.
  const CommandGrant expected{std::nullopt, {Glob("main")}, {}, LocalGrant{}};
  EXPECT_EQ(table->allowed.at("plugin:window|title"), std::vector<CommandGrant>{expected});
  // A rule reached twice still gives one grant.
  EXPECT_EQ(table->allowed.at("plugin:app|version").size(), 1u);
  EXPECT_FALSE(table->hasApplicationManifest);
}

TEST(ResolveGrants, NamesASingleRuleDirectly) {
  // "key:rule" picks one rule without any group.
  const auto table = resolveGrants(capability({"core:window:allow-close"}), sampleManifests());
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(keysOf(table->allowed), std::vector<std::string>{"plugin:window|close"});
  EXPECT_TRUE(table->denied.empty());
}

TEST(ResolveGrants, ScopeOnlyRulesMakeTheGlobalScopeAndScopedRulesACommandScope) {
  // allow-home is reached through files:default and named directly, yet the global allow list
  // below holds one item, not two.
  const auto table = resolveGrants(capability({"files:default", "files:allow-home"}), sampleManifests());
  ASSERT_TRUE(table.has_value());
  ASSERT_EQ(table->globalScopes.size(), 1u);
  const ScopeLists& global = table->globalScopes.at("files");
  EXPECT_EQ(global.allow, std::vector<ScopeItem>{textMap({{"path", "$HOME/*"}})});
  EXPECT_EQ(global.deny, std::vector<ScopeItem>{textMap({{"path", "$HOME/.ssh/*"}})});
  const auto& grants = table->allowed.at("plugin:files|read");
  ASSERT_EQ(grants.size(), 1u);
  ASSERT_TRUE(grants[0].scopeId.has_value());
  // The command's grant carries a scope id that keys into commandScopes.
  EXPECT_EQ(table->commandScopes.at(*grants[0].scopeId).allow, std::vector<ScopeItem>{textMap({{"path", "$DOCS/*"}})});
  // The rule held only on mobile platforms adds nothing here.
  EXPECT_FALSE(table->allowed.contains("plugin:files|vibrate"));
}

TEST(ResolveGrants, RemotePagesGetOneGrantPerUrlPattern) {
  // With local off, grants come only from remoteUrls.
  Capability remote = capability({"core:window:allow-title"});
  remote.local = false;
  remote.remoteUrls = {"https://*.example.com/*", "https://example.org/app/*"};
  const auto table = resolveGrants(remote, sampleManifests());
  ASSERT_TRUE(table.has_value()) << table.error().message;
  const auto& grants = table->allowed.at("plugin:window|title");
  // One grant per pattern, in the order the patterns are listed.
  ASSERT_EQ(grants.size(), 2u);
  EXPECT_EQ(std::get<RemoteGrant>(grants[0].origin).pattern, *UrlPattern::parse("https://*.example.com/*"));
  EXPECT_EQ(std::get<RemoteGrant>(grants[1].origin).pattern, *UrlPattern::parse("https://example.org/app/*"));
}

TEST(ResolveGrants, ACapabilityForNoOriginGrantsNothing) {
  // local is off and no remote URLs are given, so there is no origin to grant to.
  Capability none = capability({"core:default"});
  none.local = false;
  const auto table = resolveGrants(none, sampleManifests());
  ASSERT_TRUE(table.has_value());
  EXPECT_TRUE(table->allowed.empty());
  EXPECT_TRUE(table->denied.empty());
}

TEST(ResolveGrants, CapabilitiesForOtherPlatformsAreSkipped) {
  Capability mobile = capability({"core:default"});
  // The test assumes it does not run on iOS.
  mobile.platforms = std::vector<Platform>{Platform::ios};
  const auto table = resolveGrants(mobile, sampleManifests());
  ASSERT_TRUE(table.has_value());
  EXPECT_TRUE(table->allowed.empty());
}

TEST(ResolveGrants, ApplicationCommandsKeepTheirBareNames) {
  ManifestMap manifests = sampleManifests();
  // The application manifest lives under kApplicationManifestKey ("__app-acl__", as the failure
  // messages show). An unqualified permission name resolves there, and its commands keep their
  // bare names.
  manifests.emplace(std::string(kApplicationManifestKey), manifest({rule("allow-greet", {"greet"})}, {"allow-greet"}));
  const auto table = resolveGrants(capability({"allow-greet"}), manifests);
  ASSERT_TRUE(table.has_value()) << table.error().message;
  EXPECT_TRUE(table->hasApplicationManifest);
  EXPECT_EQ(keysOf(table->allowed), std::vector<std::string>{"greet"});
}

struct FailureCase {
  const char* name;
  Capability capability;
  const char* expected;
};

class ResolveFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ResolveFailures, AreErrorValues) {
  const auto table = resolveGrants(GetParam().capability, sampleManifests());
  ASSERT_FALSE(table.has_value());
  EXPECT_EQ(table.error().message, GetParam().expected);
}

Capability withWindows(std::vector<std::string> windows) {
  // Only the window patterns differ from the base capability, so the error can come only from
  // them.
  Capability c = capability({"core:default"});
  c.windows = std::move(windows);
  return c;
}
Capability withRemote(std::string url) {
  // local stays on; the one remote URL is what must fail.
  Capability c = capability({"core:default"});
  c.remoteUrls = {std::move(url)};
  return c;
}

// The bad glob's offset 4 is the "[" in "main[0-" (m=0, a=1, i=2, n=3). An unqualified name with
// no application manifest is reported under "__app-acl__".
INSTANTIATE_TEST_SUITE_P(
    Resolution, ResolveFailures,
    ::testing::Values(
        FailureCase{"UnknownName", capability({"core:window:allow-fly"}), "unknown permission core:window:allow-fly"},
        FailureCase{"UnknownKey", capability({"core:dock:default"}),
                    "unknown permission core:dock:default: no manifest for core:dock"},
        FailureCase{"NoApplicationManifest", capability({"allow-greet"}),
                    "unknown permission __app-acl__:allow-greet: no manifest for __app-acl__"},
        FailureCase{"SelfContainingGroup", capability({"loop:default"}), "permission group loop:default contains itself"},
        FailureCase{"BadWindowGlob", withWindows({"main[0-"}),
                    "capability test: unterminated character class at offset 4"},
        FailureCase{"BadRemotePattern", withRemote("/relative/*"),
                    "capability test: URL pattern /relative/*: the pattern names no protocol, so it is not absolute"}),
    [](const auto& info) { return std::string(info.param.name); });

struct NameCase {
  const char* key;
  const char* command;
  const char* expected;
};

class CommandNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(CommandNames, JoinFacilityAndCommand) {
  EXPECT_EQ(commandName(GetParam().key, GetParam().command), GetParam().expected);
}

// A "core:" prefix is dropped and the rest becomes "plugin:<name>|<command>". Other keys such as
// "opener" are used whole, and the application key gives the bare command.
INSTANTIATE_TEST_SUITE_P(Rule, CommandNames,
                         ::testing::Values(NameCase{"core:window", "title", "plugin:window|title"},
                                           NameCase{"opener", "open_url", "plugin:opener|open_url"},
                                           NameCase{"core:app", "trellis_version", "plugin:app|trellis_version"},
                                           NameCase{"__app-acl__", "greet", "greet"}));

}  // namespace
}  // namespace trellis::acl
