/*
 * Checks PermissionAuthority::checkCall against one fixed grant table. A table of cases names a
 * command, a window label, a webview label and an origin. For each case it lists which of the
 * command's allowed grants must come back, in which order, or that the call is refused. Each case
 * builds a fresh table and authority and holds the guard from lock() while it calls checkCall. Two
 * further tests show that returned grants stay valid after the authority is gone, and that scope
 * queries and the application-manifest flag are answered from the table given to the constructor.
 */
#include "trellis/acl/authority.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace trellis::acl {
namespace {

// The origin is left at its default. The cases below treat that default as local, because a remote
// call is refused by such a grant (RemoteRefusedByLocalGrant).
CommandGrant localGrant(std::vector<std::string> windows, std::vector<std::string> webviews = {},
                        std::optional<std::uint64_t> scope = std::nullopt) {
  CommandGrant grant;
  grant.scopeId = scope;
  // Each label string becomes one window pattern, so "*" or "panel-*" act as globs, not as literal
  // labels.
  for (const auto& w : windows) grant.windows.emplace_back(w);
  for (const auto& w : webviews) grant.webviews.emplace_back(w);
  return grant;
}

CommandGrant remoteGrant(std::vector<std::string> windows, std::string_view url) {
  CommandGrant grant = localGrant(std::move(windows));
  // The parse result is dereferenced unchecked, so every URL passed here must parse.
  grant.origin = RemoteGrant{*UrlPattern::parse(url)};
  return grant;
}

// The table every case below is checked against.
GrantTable sampleTable() {
  GrantTable table;
  table.allowed["plugin:window|title"] = {localGrant({"main"})};
  // Index 0 is the local grant and index 1 the remote one. Local and remote calls therefore each
  // get exactly one index back.
  table.allowed["plugin:app|version"] = {localGrant({"main"}), remoteGrant({"main"}, "https://app.larkspan.com/*")};
  // Window pattern "other" and webview pattern "panel-*" let a call through when either label
  // matches.
  table.allowed["plugin:webview|webview_size"] = {localGrant({"other"}, {"panel-*"})};
  table.allowed["plugin:window|close"] = {localGrant({"*"})};
  table.allowed["plugin:window|destroy"] = {localGrant({"*"})};
  // Both grants match window "main", giving indices {0, 1}. Only "m*" matches "mx", giving {1}.
  // The scope ids 1 and 2 ride along in the returned copies.
  table.allowed["plugin:files|read"] = {localGrant({"main"}, {}, 1), localGrant({"m*"}, {}, 2)};
  // Denials look at the origin only, never at the labels.
  table.denied["plugin:window|close"] = {remoteGrant({"nobody"}, "https://*")};
  // This local denial refuses a local call from window "main" even though its only label is
  // "nobody".
  table.denied["plugin:window|destroy"] = {localGrant({"nobody"})};
  // Only scope id 1 gets an entry, so commandScope(2) comes back empty.
  table.commandScopes[1] = ScopeLists{{textMap({{"path", "a"}})}, {}};
  // The allow list holds path "b" and the deny list holds path "c".
  table.globalScopes["files"] = ScopeLists{{textMap({{"path", "b"}})}, {textMap({{"path", "c"}})}};
  return table;
}

const CallOrigin kLocal = LocalOrigin{};
CallOrigin remote(std::string url) { return RemoteOrigin{std::move(url)}; }

struct CheckCase {
  const char* name;
  const char* command;
  const char* window;
  const char* webview;
  CallOrigin origin;
  // Indices into the command's allowed grants that come back; nothing: refused.
  std::optional<std::vector<std::size_t>> granted;
};

class CheckCall : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckCall, AnswersWithTheMatchingGrants) {
  const auto& c = GetParam();
  const GrantTable table = sampleTable();
  const PermissionAuthority authority({}, table);
  const auto guard = authority.lock();
  const auto result = authority.checkCall(c.command, c.window, c.webview, c.origin);
  if (!c.granted) {
    EXPECT_FALSE(result.has_value());
    return;
  }
  ASSERT_TRUE(result.has_value());
  std::vector<CommandGrant> expected;
  // Building the expectation from the table itself checks both which grants come back and their
  // order.
  for (const std::size_t i : *c.granted) expected.push_back(table.allowed.at(c.command)[i]);
  EXPECT_EQ(*result, expected);
}

using Indices = std::vector<std::size_t>;
const std::optional<Indices> kRefused = std::nullopt;

// Notable cases: the lookalike host "app.larkspan.com.evil.example" and port 8443 fail the remote
// pattern. In WindowPatternGrantsBesideWebview, window "other" is granted although webview "x"
// matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckCall,
    ::testing::Values(
        CheckCase{"LocalMainGranted", "plugin:window|title", "main", "main", kLocal, Indices{0}},
        CheckCase{"LocalOtherWindowRefused", "plugin:window|title", "main2", "main2", kLocal, kRefused},
        CheckCase{"WindowPatternIsWholeLabel", "plugin:window|title", "mai", "mai", kLocal, kRefused},
        CheckCase{"RemoteRefusedByLocalGrant", "plugin:window|title", "main", "main",
                  remote("https://app.larkspan.com/dashboard"), kRefused},
        CheckCase{"NotInTable", "plugin:window|set_title", "main", "main", kLocal, kRefused},
        CheckCase{"NameWithoutBar", "plugin:window", "main", "main", kLocal, kRefused},
        CheckCase{"OtherLetterCase", "plugin:window|Title", "main", "main", kLocal, kRefused},
        CheckCase{"LocalGetsOnlyLocalGrant", "plugin:app|version", "main", "main", kLocal, Indices{0}},
        CheckCase{"RemoteGetsRemoteGrant", "plugin:app|version", "main", "main",
                  remote("https://app.larkspan.com/dashboard"), Indices{1}},
        CheckCase{"RemoteOtherHostRefused", "plugin:app|version", "main", "main",
                  remote("https://evil.example/dashboard"), kRefused},
        CheckCase{"RemoteLookalikeHostRefused", "plugin:app|version", "main", "main",
                  remote("https://app.larkspan.com.evil.example/"), kRefused},
        CheckCase{"RemoteOtherPortRefused", "plugin:app|version", "main", "main",
                  remote("https://app.larkspan.com:8443/dashboard"), kRefused},
        CheckCase{"RemoteUnparsableAddressRefused", "plugin:app|version", "main", "main", remote("not a url"),
                  kRefused},
        CheckCase{"RemoteRightPageWrongWindow", "plugin:app|version", "other", "other",
                  remote("https://app.larkspan.com/dashboard"), kRefused},
        CheckCase{"WebviewPatternGrants", "plugin:webview|webview_size", "main", "panel-left", kLocal, Indices{0}},
        CheckCase{"WindowPatternGrantsBesideWebview", "plugin:webview|webview_size", "other", "x", kLocal,
                  Indices{0}},
        CheckCase{"NeitherLabelMatches", "plugin:webview|webview_size", "main", "main", kLocal, kRefused},
        CheckCase{"RemoteDenialLeavesLocalAlone", "plugin:window|close", "any", "any", kLocal, Indices{0}},
        CheckCase{"RemoteDenialWins", "plugin:window|close", "any", "any", remote("https://x.example/"), kRefused},
        CheckCase{"LocalDenialIgnoresLabels", "plugin:window|destroy", "main", "main", kLocal, kRefused},
        CheckCase{"GrantsKeepTableOrder", "plugin:files|read", "main", "main", kLocal, Indices{0, 1}},
        CheckCase{"OnlyMatchingGrantsReturned", "plugin:files|read", "mx", "mx", kLocal, Indices{1}}),
    [](const auto& info) { return std::string(info.param.name); });

// The grants are taken inside an inner scope and read after the authority there is destroyed, so
// checkCall must return values that do not refer into the authority.
TEST(PermissionAuthority, ReturnsCopiesThatOutliveTheAuthority) {
  std::optional<std::vector<CommandGrant>> grants;
  {
    const PermissionAuthority authority({}, sampleTable());
    grants = authority.checkCall("plugin:window|title", "main", "main", kLocal);
  }
  ASSERT_TRUE(grants.has_value());
  ASSERT_EQ(grants->size(), 1u);
  EXPECT_TRUE((*grants)[0].windows[0].matches("main"));
}

TEST(PermissionAuthority, AnswersScopeQueries) {
  const PermissionAuthority authority({}, sampleTable());
  // A second call to sampleTable() gives an equal table, so the comparison checks the lookup, not
  // object identity.
  EXPECT_EQ(authority.globalScope("files"), sampleTable().globalScopes.at("files"));
  EXPECT_FALSE(authority.globalScope("opener").has_value());
  EXPECT_EQ(authority.commandScope(1), sampleTable().commandScopes.at(1));
  EXPECT_FALSE(authority.commandScope(2).has_value());
  EXPECT_FALSE(authority.hasApplicationManifest());
  GrantTable withApp;
  withApp.hasApplicationManifest = true;
  // The flag is read straight from the GrantTable given to the constructor.
  EXPECT_TRUE(PermissionAuthority({}, std::move(withApp)).hasApplicationManifest());
}

}  // namespace
}  // namespace trellis::acl
