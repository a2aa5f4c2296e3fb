/*
 * Checks the permission setup against hand-written expectations: the main-window capability's
 * fields, the eleven manifests' counts of rules, commands and default members, the exact resolved
 * table and single call decisions. Several tests walk a hand-kept list in step with an ordered
 * container from the code, so each list must stay in that container's iteration order. Each test
 * builds a fresh authority through the helper, and a failed build arrives as a null pointer that
 * the test asserts against.
 */
#include "capability.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "opener/permissions.hpp"

namespace larkspan {
namespace {

using trellis::acl::CallOrigin;
using trellis::acl::CommandGrant;
using trellis::acl::LocalOrigin;
using trellis::acl::RemoteOrigin;

// The commands the main window's local pages may call, written out by hand
// as the independent record of what the capability must resolve to.
const std::vector<std::string> kGrantedCommands{
    "plugin:app|bundle_type", "plugin:app|identifier", "plugin:app|name", "plugin:app|register_listener",
    "plugin:app|remove_listener", "plugin:app|supports_multiple_windows", "plugin:app|trellis_version",
    "plugin:app|version",
    "plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen", "plugin:event|unlisten",
    "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|new", "plugin:image|rgba", "plugin:image|size",
    "plugin:menu|append", "plugin:menu|create_default", "plugin:menu|get", "plugin:menu|insert",
    "plugin:menu|is_checked", "plugin:menu|is_enabled", "plugin:menu|items", "plugin:menu|new", "plugin:menu|popup",
    "plugin:menu|prepend", "plugin:menu|remove", "plugin:menu|remove_at", "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu", "plugin:menu|set_as_help_menu_for_nsapp", "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:menu|set_checked", "plugin:menu|set_enabled",
    "plugin:menu|set_icon", "plugin:menu|set_text", "plugin:menu|text",
    "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir",
    "plugin:path|basename", "plugin:path|dirname", "plugin:path|extname", "plugin:path|is_absolute",
    "plugin:path|join", "plugin:path|normalize", "plugin:path|resolve", "plugin:path|resolve_directory",
    "plugin:resources|close",
    "plugin:tray|get_by_id", "plugin:tray|new", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template", "plugin:tray|set_icon_with_as_template", "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click", "plugin:tray|set_temp_dir_path", "plugin:tray|set_title",
    "plugin:tray|set_tooltip", "plugin:tray|set_visible",
    "plugin:webview|get_all_webviews", "plugin:webview|internal_toggle_devtools", "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|activity_name", "plugin:window|available_monitors", "plugin:window|current_monitor",
    "plugin:window|cursor_position", "plugin:window|get_all_windows", "plugin:window|inner_position",
    "plugin:window|inner_size", "plugin:window|internal_toggle_maximize", "plugin:window|is_always_on_top",
    "plugin:window|is_closable", "plugin:window|is_decorated", "plugin:window|is_enabled", "plugin:window|is_focused",
    "plugin:window|is_fullscreen", "plugin:window|is_maximizable", "plugin:window|is_maximized",
    "plugin:window|is_minimizable", "plugin:window|is_minimized", "plugin:window|is_resizable",
    "plugin:window|is_visible", "plugin:window|monitor_from_point", "plugin:window|outer_position",
    "plugin:window|outer_size", "plugin:window|primary_monitor", "plugin:window|scale_factor",
    "plugin:window|scene_identifier", "plugin:window|theme", "plugin:window|title",
};

// Commands, rules and default-group members of all eleven facilities.
struct FacilityCount {
  // Compared with the manifest map's key at the same position.
  const char* key;
  std::size_t commands;
  std::size_t rules;
  std::size_t defaultMembers;
};
// Kept in the manifest map's iteration order. Summed, the rules give 333 and the commands 166.
// Core facilities have two rules per command, an allow and a deny, while the opener's 7 are 3
// allows, 3 denies and allow-default-urls.
const std::vector<FacilityCount> kCounts{
    {"core", 0, 0, 9},          {"core:app", 15, 30, 8},   {"core:event", 4, 8, 4},      {"core:image", 5, 10, 5},
    {"core:menu", 22, 44, 22},  {"core:path", 8, 16, 8},   {"core:resources", 1, 2, 1},  {"core:tray", 12, 24, 12},
    {"core:webview", 18, 36, 4}, {"core:window", 78, 156, 28}, {"opener", 3, 7, 3},
};

// A page loaded from the application's own assets.
const CallOrigin kLocal = LocalOrigin{};
// A remote page; the capability lists no remote addresses, so every call from here must be
// refused.
const CallOrigin kDashboard = RemoteOrigin{"https://app.larkspan.com/dashboard"};

// Uses EXPECT because gtest's fatal assertions only work in functions that return void; callers
// assert that the pointer is not null instead.
std::shared_ptr<trellis::acl::PermissionAuthority> authority() {
  auto built = tryBuildPermissionAuthority();
  EXPECT_TRUE(built.has_value()) << (built ? "" : built.error());
  return built ? *built : nullptr;
}

// Every command any facility defines, as the bridge names it.
std::set<std::string> allCommands(const trellis::acl::ManifestMap& manifests) {
  std::set<std::string> commands;
  for (const auto& [key, manifest] : manifests) {
    // Only allow lists count, so deny rules add nothing, and the set drops repeats.
    for (const auto& [name, rule] : manifest.permissions) {
      for (const auto& command : rule.allowedCommands) commands.insert(trellis::acl::commandName(key, command));
    }
  }
  return commands;
}

TEST(MainWindowCapability, IsTheMainWindowWithBothDefaultGroupsForLocalPages) {
  const auto& capability = mainWindowCapability();
  EXPECT_EQ(capability.windows, std::vector<std::string>{"main"});
  EXPECT_TRUE(capability.webviews.empty());
  EXPECT_EQ(capability.permissions, (std::vector<std::string>{"core:default", "opener:default"}));
  // Local pages only, and the dashboard call cases below show that remote pages get nothing.
  EXPECT_TRUE(capability.local);
  EXPECT_TRUE(capability.remoteUrls.empty());
  EXPECT_FALSE(capability.platforms.has_value());
}

TEST(FacilityManifests, ElevenFacilitiesWith333Rules) {
  const auto manifests = facilityManifests();
  ASSERT_EQ(manifests.size(), kCounts.size());
  std::size_t rules = 0;
  // Walks the map in step with kCounts, which relies on both using the same key order.
  auto entry = manifests.begin();
  for (const auto& count : kCounts) {
    SCOPED_TRACE(count.key);
    EXPECT_EQ(entry->first, count.key);
    EXPECT_EQ(entry->second.permissions.size(), count.rules);
    EXPECT_EQ(entry->second.defaultGroup->members.size(), count.defaultMembers);
    std::size_t allowRules = 0;
    for (const auto& [name, rule] : entry->second.permissions) allowRules += rule.allowedCommands.size();
    EXPECT_EQ(allowRules, count.commands);
    rules += entry->second.permissions.size();
    ++entry;
  }
  // 166 distinct names equal the 166 summed from the commands column, which shows that no command
  // is allowed by two rules.
  EXPECT_EQ(rules, 333u);
  EXPECT_EQ(allCommands(manifests).size(), 166u);
}

TEST(OpenerManifest, HasItsCommandRulesTheDefaultUrlsAndItsDefaultGroup) {
  const auto manifest = opener::permissionManifest();
  std::vector<std::string> names;
  // The permissions map iterates in sorted key order, hence the alphabetical list.
  for (const auto& [name, rule] : manifest.permissions) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"allow-default-urls", "allow-open-path", "allow-open-url",
                                             "allow-reveal-item-in-dir", "deny-open-path", "deny-open-url",
                                             "deny-reveal-item-in-dir"}));
  const auto& urls = manifest.permissions.at("allow-default-urls");
  EXPECT_TRUE(urls.allowedCommands.empty());
  EXPECT_TRUE(urls.deniedCommands.empty());
  EXPECT_FALSE(urls.scopeDeny.has_value());
  ASSERT_TRUE(urls.scopeAllow.has_value());
  std::vector<std::string> patterns;
  for (const auto& item : *urls.scopeAllow) {
    // Each scope entry is a map holding the url field alone.
    ASSERT_EQ(item.map()->size(), 1u);
    patterns.push_back(*item.field("url")->text());
  }
  EXPECT_EQ(patterns, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
  // Default-group members keep their declared order; they are not sorted.
  EXPECT_EQ(manifest.defaultGroup->members,
            (std::vector<std::string>{"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}));
}

TEST(ResolvedTable, GrantsExactlyTheNinetyFourCommandsEachOnceToMainLocally) {
  const auto auth = authority();
  ASSERT_NE(auth, nullptr);
  const auto& table = auth->table();
  // 94 is the sum of the granted commands per facility: app 8, event 4, image 5, menu 22, opener
  // 2, path 8, resources 1, tray 12, webview 4 and window 28. The opener's three default members
  // grant only two commands because allow-default-urls carries a scope alone.
  ASSERT_EQ(table.allowed.size(), 94u);
  auto row = table.allowed.begin();
  // Compares position by position, so a swapped or renamed command fails even when the count still
  // matches.
  for (const auto& expected : kGrantedCommands) {
    ASSERT_EQ(row->first, expected);
    // One grant per command shows that no two default members grant the same command.
    ASSERT_EQ(row->second.size(), 1u) << expected;
    const CommandGrant& grant = row->second.front();
    EXPECT_EQ(grant.windows, std::vector<trellis::acl::Glob>{trellis::acl::Glob("main")}) << expected;
    EXPECT_TRUE(grant.webviews.empty()) << expected;
    EXPECT_TRUE(std::holds_alternative<trellis::acl::LocalGrant>(grant.origin)) << expected;
    // There is no per-command scope, because the opener's URL patterns arrive as a global scope
    // instead.
    EXPECT_FALSE(grant.scopeId.has_value()) << expected;
    ++row;
  }
}

TEST(ResolvedTable, LeavesTheOtherSeventyTwoCommandsOut) {
  const auto auth = authority();
  ASSERT_NE(auth, nullptr);
  const std::set<std::string> granted(kGrantedCommands.begin(), kGrantedCommands.end());
  std::size_t absent = 0;
  for (const auto& command : allCommands(auth->manifests())) {
    if (granted.contains(command)) continue;
    EXPECT_FALSE(auth->table().allowed.contains(command)) << command;
    ++absent;
  }
  // 166 defined minus 94 granted leaves 72.
  EXPECT_EQ(absent, 72u);
  // Named spot checks, so a changed default group shows the command by name rather than only as a
  // count.
  for (const char* command : {"plugin:app|app_hide", "plugin:app|app_show", "plugin:app|default_window_icon",
                              "plugin:app|set_app_theme", "plugin:window|close", "plugin:window|set_title",
                              "plugin:window|set_size", "plugin:opener|open_path"}) {
    EXPECT_FALSE(auth->table().allowed.contains(command)) << command;
  }
}

TEST(ResolvedTable, HasOnlyTheOpenersGlobalScopeAndDeniesNothing) {
  const auto auth = authority();
  ASSERT_NE(auth, nullptr);
  const auto& table = auth->table();
  EXPECT_TRUE(table.denied.empty());
  EXPECT_TRUE(table.commandScopes.empty());
  EXPECT_FALSE(table.hasApplicationManifest);
  ASSERT_EQ(table.globalScopes.size(), 1u);
  // The opener's global scope is exactly the allow-default-urls patterns, taken from that member
  // of its default group.
  const auto& scope = table.globalScopes.at("opener");
  EXPECT_EQ(scope.allow, opener::permissionManifest().permissions.at("allow-default-urls").scopeAllow.value());
  EXPECT_TRUE(scope.deny.empty());
  // The lookup must return the same value that the table holds.
  EXPECT_EQ(auth->globalScope("opener"), scope);
}

// One permission question: the command, the calling window's label, the page origin, and whether
// the call must be granted.
struct CallCase {
  const char* name;
  const char* command;
  const char* window;
  CallOrigin origin;
  bool granted;
};

class MainWindowCalls : public ::testing::TestWithParam<CallCase> {};

TEST_P(MainWindowCalls, AreDecidedByTheResolvedTable) {
  const auto auth = authority();
  ASSERT_NE(auth, nullptr);
  // The check runs with the guard from lock() held.
  const auto guard = auth->lock();
  const auto& c = GetParam();
  // The same label is passed for both label arguments.
  EXPECT_EQ(auth->checkCall(c.command, c.window, c.window, c.origin).has_value(), c.granted);
}

// Each case name becomes the test name through the lambda below, so names must be unique and use
// only letters, digits and underscores. The cases cover another window, a command outside the
// defaults, remote origins (including the application's own greet), letter case, a name without
// the bar and a facility that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Edges, MainWindowCalls,
    ::testing::Values(CallCase{"TitleFromMain", "plugin:window|title", "main", kLocal, true},
                      CallCase{"TitleFromOtherWindow", "plugin:window|title", "settings", kLocal, false},
                      CallCase{"SetTitleNotInDefaults", "plugin:window|set_title", "main", kLocal, false},
                      CallCase{"DashboardVersion", "plugin:app|version", "main", kDashboard, false},
                      CallCase{"DashboardOpenUrl", "plugin:opener|open_url", "main", kDashboard, false},
                      CallCase{"DashboardGreet", "greet", "main", kDashboard, false},
                      CallCase{"LocalOpenUrl", "plugin:opener|open_url", "main", kLocal, true},
                      CallCase{"LocalRevealItem", "plugin:opener|reveal_item_in_dir", "main", kLocal, true},
                      CallCase{"LocalOpenPath", "plugin:opener|open_path", "main", kLocal, false},
                      CallCase{"DefaultWindowIcon", "plugin:app|default_window_icon", "main", kLocal, false},
                      CallCase{"TrayNewGranted", "plugin:tray|new", "main", kLocal, true},
                      CallCase{"ShellVersion", "plugin:app|trellis_version", "main", kLocal, true},
                      CallCase{"NoBar", "plugin:window", "main", kLocal, false},
                      CallCase{"UnknownFacility", "plugin:dock|title", "main", kLocal, false},
                      CallCase{"OtherLetterCase", "plugin:Window|title", "main", kLocal, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses the panicking form, which hands back the same resolved authority when resolution succeeds.
// The manifests it keeps equal a fresh facilityManifests call.
TEST(BuildPermissionAuthority, GivesTheResolvedAuthority) {
  const auto built = buildPermissionAuthority();
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->table().allowed.size(), 94u);
  EXPECT_EQ(built->manifests(), facilityManifests());
}

}  // namespace
}  // namespace larkspan
