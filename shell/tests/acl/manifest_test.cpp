/*
 * Tests the permission naming rule and the built-in shell facility manifests. permissionName joins
 * the access word to the command with underscores turned into hyphens. shellManifests yields ten
 * keys whose rule and default-group counts are fixed in kShellCounts. shellFacilityTables lists
 * each facility's commands sorted and unique. Every command has exactly one allow rule and one
 * deny rule, and every default member names a permission defined in its own manifest. Last come
 * buildFacilityManifest with extra rules and the ScopeItem accessors.
 */
#include "trellis/acl/manifest.hpp"

#include <gtest/gtest.h>

#include <array>

#include "trellis/acl/shell_manifests.hpp"

namespace trellis::acl {
namespace {

// Local to this file's anonymous namespace, so it does not clash with the NameCase in the
// resolution tests.
struct NameCase {
  Access access;
  const char* command;
  const char* expected;
};

class PermissionNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(PermissionNames, FollowTheNamingRule) {
  // Example: allow with "set_title" gives "allow-" plus "set-title".
  EXPECT_EQ(permissionName(GetParam().access, GetParam().command), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rule, PermissionNames,
                         ::testing::Values(NameCase{Access::allow, "set_title", "allow-set-title"},
                                           NameCase{Access::deny, "set_title", "deny-set-title"},
                                           NameCase{Access::allow, "title", "allow-title"},
                                           NameCase{Access::allow, "set_as_help_menu_for_nsapp",
                                                    "allow-set-as-help-menu-for-nsapp"},
                                           NameCase{Access::deny, "trellis_version", "deny-trellis-version"}));

// Commands, rules and default-group members per shell facility.
struct FacilityCount {
  const char* key;
  // Commands in the facility's table.
  std::size_t commands;
  // Rules in its manifest.
  std::size_t rules;
  // Members of its default group.
  std::size_t defaultMembers;
};
// The rows must stay in sorted key order, because the first test compares them with the manifest
// keys in order. In every row rules equal twice the commands (one allow and one deny each), and
// the rule column sums to 326. "core" has no rules; its nine members are other facilities' default
// groups.
constexpr std::array<FacilityCount, 10> kShellCounts{{
    {"core", 0, 0, 9},
    {"core:app", 15, 30, 8},
    {"core:event", 4, 8, 4},
    {"core:image", 5, 10, 5},
    {"core:menu", 22, 44, 22},
    {"core:path", 8, 16, 8},
    {"core:resources", 1, 2, 1},
    {"core:tray", 12, 24, 12},
    {"core:webview", 18, 36, 4},
    {"core:window", 78, 156, 28},
}};

TEST(ShellManifests, HaveTheTenCoreKeysInSortedOrder) {
  const auto manifests = shellManifests();
  std::vector<std::string> keys;
  // The test relies on iteration giving the keys in the same order as kShellCounts.
  for (const auto& [key, manifest] : manifests) keys.push_back(key);
  std::vector<std::string> expected;
  for (const auto& count : kShellCounts) expected.emplace_back(count.key);
  EXPECT_EQ(keys, expected);
}

TEST(ShellManifests, CountRulesAndDefaultMembersPerFacility) {
  const auto manifests = shellManifests();
  std::size_t totalRules = 0;
  for (const auto& count : kShellCounts) {
    SCOPED_TRACE(count.key);
    const auto& manifest = manifests.at(count.key);
    EXPECT_EQ(manifest.permissions.size(), count.rules);
    ASSERT_TRUE(manifest.defaultGroup.has_value());
    EXPECT_EQ(manifest.defaultGroup->identifier, "default");
    // Every shell default group has an empty description.
    EXPECT_EQ(manifest.defaultGroup->description, "");
    EXPECT_EQ(manifest.defaultGroup->members.size(), count.defaultMembers);
    // No manifest defines any group besides the default one.
    EXPECT_TRUE(manifest.groups.empty());
    EXPECT_FALSE(manifest.scopeSchema.has_value());
    totalRules += manifest.permissions.size();
  }
  // The opener's seven rules make 333.
  EXPECT_EQ(totalRules, 326u);
}

TEST(ShellManifests, TablesListEachFacilitysCommandsSortedAndUnique) {
  for (const auto& table : shellFacilityTables()) {
    SCOPED_TRACE(std::string(table.key));
    EXPECT_TRUE(std::ranges::is_sorted(table.commands));
    // Sorted with no equal neighbours means the commands are unique.
    EXPECT_EQ(std::ranges::adjacent_find(table.commands), table.commands.end());
    const auto* count = std::ranges::find_if(kShellCounts, [&](const auto& c) { return table.key == c.key; });
    // A facility table whose key has no row in kShellCounts fails here.
    ASSERT_NE(count, kShellCounts.end());
    EXPECT_EQ(table.commands.size(), count->commands);
  }
}

TEST(ShellManifests, EveryCommandHasItsAllowAndDenyRuleAndNothingElse) {
  const auto manifests = shellManifests();
  for (const auto& table : shellFacilityTables()) {
    const auto& permissions = manifests.at(std::string(table.key)).permissions;
    for (const auto command : table.commands) {
      SCOPED_TRACE(std::string(table.key) + " " + std::string(command));
      // at() throws when the rule is missing, and gtest reports that as a failure of this test.
      // Extra rules are ruled out by the count test, since rules equal twice the commands.
      const auto& allow = permissions.at(permissionName(Access::allow, command));
      EXPECT_EQ(allow.allowedCommands, std::vector<std::string>{std::string(command)});
      EXPECT_TRUE(allow.deniedCommands.empty());
      const auto& deny = permissions.at(permissionName(Access::deny, command));
      EXPECT_TRUE(deny.allowedCommands.empty());
      EXPECT_EQ(deny.deniedCommands, std::vector<std::string>{std::string(command)});
      for (const auto* rule : {&allow, &deny}) {
        // Neither generated rule sets a version, description, scope or platform list.
        EXPECT_FALSE(rule->version || rule->description || rule->scopeAllow || rule->scopeDeny || rule->platforms);
      }
    }
  }
}

// The expected vectors are in stored order, not sorted. For example, "core" lists path before
// event.
TEST(ShellManifests, DefaultGroupsKeepTheirStoredOrder) {
  const auto manifests = shellManifests();
  EXPECT_EQ(manifests.at("core").defaultGroup->members,
            (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                      "core:webview:default", "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_EQ(manifests.at("core:app").defaultGroup->members,
            (std::vector<std::string>{"allow-version", "allow-name", "allow-trellis-version", "allow-identifier",
                                      "allow-bundle-type", "allow-register-listener", "allow-remove-listener",
                                      "allow-supports-multiple-windows"}));
  EXPECT_EQ(manifests.at("core:webview").defaultGroup->members,
            (std::vector<std::string>{"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
                                      "allow-internal-toggle-devtools"}));
  const auto& window = manifests.at("core:window").defaultGroup->members;
  EXPECT_EQ(window.front(), "allow-get-all-windows");
  // Only the ends of the 28-member window group are pinned.
  EXPECT_EQ(window.back(), "allow-internal-toggle-maximize");
}

TEST(ShellManifests, DefaultMembersNameDefinedPermissions) {
  const auto manifests = shellManifests();
  for (const auto& [key, manifest] : manifests) {
    // The members of "core" are qualified names of other facilities' groups, not permissions of
    // its own, so they cannot be looked up in its map.
    if (key == "core") continue;
    for (const auto& member : manifest.defaultGroup->members) {
      EXPECT_TRUE(manifest.permissions.contains(member)) << key << " " << member;
    }
  }
}

TEST(BuildFacilityManifest, AddsExtraRulesBesideTheCommandRules) {
  // The one command yields "allow-do-it" and "deny-do-it"; with the extra rule that makes 3.
  constexpr std::array<std::string_view, 1> commands{"do_it"};
  constexpr std::array<std::string_view, 2> members{"allow-do-it", "allow-things"};
  PermissionRule extra;
  extra.identifier = "allow-things";
  extra.scopeAllow = std::vector<ScopeItem>{textMap({{"path", "/tmp/*"}})};
  const auto manifest = buildFacilityManifest({"sample", commands, members}, {extra});
  EXPECT_EQ(manifest.permissions.size(), 3u);
  EXPECT_EQ(manifest.permissions.at("allow-things"), extra);
  // The default group keeps the given members in order, including the extra rule's name.
  EXPECT_EQ(manifest.defaultGroup->members, (std::vector<std::string>{"allow-do-it", "allow-things"}));
}

TEST(ScopeItem, ReadsMapMembers) {
  const ScopeItem item = textMap({{"url", "https://*"}});
  // field returns a pointer, null when the key is absent or when the item is not a map (as with
  // true below).
  ASSERT_NE(item.field("url"), nullptr);
  EXPECT_EQ(*item.field("url")->text(), "https://*");
  EXPECT_EQ(item.field("program"), nullptr);
  EXPECT_EQ(ScopeItem(true).field("url"), nullptr);
  EXPECT_TRUE(ScopeItem().isNull());
  EXPECT_EQ(*ScopeItem(2.5).number(), 2.5);
  EXPECT_NE(ScopeItem(ScopeItem::List{ScopeItem(true)}).list(), nullptr);
}

}  // namespace
}  // namespace trellis::acl
