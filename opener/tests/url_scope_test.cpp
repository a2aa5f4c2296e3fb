/*
 * Tests urlAllowed and scopesInForce. The first suite resolves the application's own
 * "opener:default" grant through openerAuthority and checks which addresses and program choices
 * its global scope admits. The second feeds hand-built ScopeLists to check rule order, glob
 * matching and the "program" condition. The last test builds a grant table directly to check that
 * command-grant scopes come first, then the global scope of "opener", while unknown scope ids and
 * other plugins' global scopes are left out.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "opener_authority.hpp"
#include "url_scope.hpp"

namespace opener {
namespace {

using trellis::acl::ScopeItem;
using trellis::acl::ScopeLists;
using trellis::acl::textMap;

// The global scope of "opener" exactly as the application's manifest resolves it.
std::vector<ScopeLists> applicationScopes() {
  // A null authority means resolveGrants failed; returning no scopes makes the size assertions
  // fail instead of crashing.
  const auto authority = testing::openerAuthority();
  if (!authority) return {};
  // With an empty grant list, the result holds just the global scope, as the size assertions below
  // require.
  return scopesInForce(*authority, {});
}

struct UrlCase {
  const char* name;
  std::string url;
  // Empty means the default handler. A value names a program, which the manifest's items refuse
  // because they carry no program condition.
  std::optional<std::string> program;
  bool allowed;
};

// What the manifest's four items ("mailto:*", "tel:*", "http://*", "https://*") admit.
const UrlCase kApplicationCases[] = {
    {"mailto", "mailto:someone@example.com", {}, true},
    {"mailto_bare", "mailto:", {}, true},
    {"tel", "tel:+44 20 7946 0000", {}, true},
    {"http", "http://example.com/", {}, true},
    {"https", "https://example.com/a/b?c=d#e", {}, true},
    {"https_port_and_userinfo", "https://user:pw@example.com:8443/x", {}, true},
    {"https_empty_rest", "https://", {}, true},
    {"https_spaces_quotes_newline", "https://example.com/a b'\"\n-e x", {}, true},
    {"https_long", "https://example.com/" + std::string(100000, 'a'), {}, true},
    {"scheme_in_capitals", "HTTPS://example.com/", {}, false},
    {"scheme_mixed_case", "Https://example.com/", {}, false},
    {"mailto_capitals", "MAILTO:someone@example.com", {}, false},
    {"https_without_slashes", "https:example.com", {}, false},
    {"https_one_slash", "https:/example.com", {}, false},
    {"http_without_slashes", "http:example.com", {}, false},
    {"javascript", "javascript:alert(1)", {}, false},
    {"file", "file:///etc/passwd", {}, false},
    {"data", "data:text/html,<b>x</b>", {}, false},
    {"local_scheme", "trellis://localhost/", {}, false},
    {"leading_space", " https://example.com/", {}, false},
    {"option_like", "--foo", {}, false},
    {"option_with_value", "-e x", {}, false},
    {"empty", "", {}, false},
    {"https_with_program", "https://example.com/", "firefox", false},
    {"mailto_with_program", "mailto:someone@example.com", "thunderbird", false},
    {"javascript_with_program", "javascript:alert(1)", "firefox", false},
};

class ApplicationUrlScope : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ApplicationUrlScope, AdmitsExactlyTheFourSchemesWithoutAProgram) {
  const UrlCase& c = GetParam();
  const auto scopes = applicationScopes();
  ASSERT_EQ(scopes.size(), 1u);
  // The string_view points into the case's own string, which outlives the call.
  const std::optional<std::string_view> program = c.program ? std::optional<std::string_view>(*c.program) : std::nullopt;
  EXPECT_EQ(urlAllowed(scopes, c.url, program), c.allowed) << c.url;
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplicationUrlScope, ::testing::ValuesIn(kApplicationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UrlScope, ApplicationGlobalScopeHoldsTheFourItemsInOrder) {
  const auto scopes = applicationScopes();
  // The items are expected in manifest order, and the default permission carries no deny list.
  ASSERT_EQ(scopes.size(), 1u);
  const std::vector<ScopeItem> expected{textMap({{"url", "mailto:*"}}), textMap({{"url", "tel:*"}}),
                                        textMap({{"url", "http://*"}}), textMap({{"url", "https://*"}})};
  EXPECT_EQ(scopes[0].allow, expected);
  EXPECT_TRUE(scopes[0].deny.empty());
}

// Hand-made scopes: deny first, then allow; program conditions.
ScopeItem urlItem(std::string_view url) { return textMap({{"url", url}}); }
// Adds a "program" key to the item's map. From the cases below: a string admits only that program,
// true admits any program or the default, false admits only the default, and any other value (3.0)
// admits no program.
ScopeItem urlWithProgram(std::string_view url, ScopeItem::Value program) {
  ScopeItem item = urlItem(url);
  std::get<ScopeItem::Map>(item.value).insert_or_assign("program", ScopeItem(std::move(program)));
  return item;
}

struct HandMadeCase {
  const char* name;
  std::vector<ScopeLists> scopes;
  std::string url;
  std::optional<std::string> program;
  bool allowed;
};

// The first list is allow, the second deny.
const ScopeLists kWebWithEvilDenied{{urlItem("https://*")}, {urlItem("https://evil.example/*")}};

const HandMadeCase kHandMadeCases[] = {
    {"allowed_beside_deny", {kWebWithEvilDenied}, "https://good.example/", {}, true},
    {"deny_wins_over_allow", {kWebWithEvilDenied}, "https://evil.example/x", {}, false},
    {"deny_matches_whole_address_only", {kWebWithEvilDenied}, "https://good.example/https://evil.example/x", {}, true},
    {"deny_in_command_scope_wins_over_global_allow",
     {ScopeLists{{}, {urlItem("https://evil.example/*")}}, ScopeLists{{urlItem("https://*")}, {}}},
     "https://evil.example/a",
     {},
     false},
    {"deny_in_global_scope_wins_over_command_allow",
     {ScopeLists{{urlItem("https://*")}, {}}, ScopeLists{{}, {urlItem("https://evil.example/*")}}},
     "https://evil.example/a",
     {},
     false},
    {"allow_in_command_scope", {ScopeLists{{urlItem("ftp://*")}, {}}, ScopeLists{{urlItem("https://*")}, {}}},
     "ftp://files.example/",
     {},
     true},
    {"nothing_in_force", {}, "https://example.com/", {}, false},
    {"star_spans_slash_and_colon", {ScopeLists{{urlItem("https://*.example/x")}, {}}}, "https://a:1/b/c.example/x", {}, true},
    {"glob_is_case_sensitive", {ScopeLists{{urlItem("https://example.com/*")}, {}}}, "https://EXAMPLE.com/", {}, false},
    {"named_program_allowed", {ScopeLists{{urlWithProgram("https://*", std::string("firefox"))}, {}}},
     "https://example.com/", "firefox", true},
    {"other_program_refused", {ScopeLists{{urlWithProgram("https://*", std::string("firefox"))}, {}}},
     "https://example.com/", "chromium", false},
    {"named_program_item_needs_the_program", {ScopeLists{{urlWithProgram("https://*", std::string("firefox"))}, {}}},
     "https://example.com/", {}, false},
    {"any_program", {ScopeLists{{urlWithProgram("https://*", true)}, {}}}, "https://example.com/", "anything", true},
    {"any_program_or_default", {ScopeLists{{urlWithProgram("https://*", true)}, {}}}, "https://example.com/", {}, true},
    {"default_only", {ScopeLists{{urlWithProgram("https://*", false)}, {}}}, "https://example.com/", "firefox", false},
    {"deny_without_program_condition_also_refuses_a_program",
     {ScopeLists{{urlWithProgram("https://*", true)}, {urlItem("https://evil.example/*")}}},
     "https://evil.example/",
     "firefox",
     false},
    {"deny_of_one_program_leaves_the_default",
     {ScopeLists{{urlWithProgram("https://*", true)}, {urlWithProgram("https://*", std::string("badbrowser"))}}},
     "https://example.com/",
     {},
     true},
    {"deny_of_one_program", {ScopeLists{{urlWithProgram("https://*", true)}, {urlWithProgram("https://*", std::string("badbrowser"))}}},
     "https://example.com/", "badbrowser", false},
    {"item_without_url_never_matches", {ScopeLists{{textMap({{"path", "*"}})}, {}}}, "https://example.com/", {}, false},
    {"text_item_never_matches", {ScopeLists{{ScopeItem(std::string("https://*"))}, {}}}, "https://example.com/", {}, false},
    {"unreadable_program_condition_allows_no_program",
     {ScopeLists{{urlWithProgram("https://*", 3.0)}, {}}}, "https://example.com/", "firefox", false},
};

// A deny item with no program condition refuses every program, while one naming "badbrowser"
// refuses that program and leaves the default. Items that lack a "url" key, or are plain text and
// not a map, never match.
class HandMadeUrlScope : public ::testing::TestWithParam<HandMadeCase> {};

TEST_P(HandMadeUrlScope, DeniesFirstThenAllows) {
  const HandMadeCase& c = GetParam();
  const std::optional<std::string_view> program = c.program ? std::optional<std::string_view>(*c.program) : std::nullopt;
  EXPECT_EQ(urlAllowed(c.scopes, c.url, program), c.allowed) << c.url;
}

INSTANTIATE_TEST_SUITE_P(Cases, HandMadeUrlScope, ::testing::ValuesIn(kHandMadeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UrlScope, CommandScopesOfTheGrantsComeBeforeTheGlobalScope) {
  trellis::acl::GrantTable table;
  const ScopeLists commandLists{{urlItem("ftp://*")}, {urlItem("https://evil.example/*")}};
  const ScopeLists globalLists{{urlItem("https://*")}, {}};
  // Scope id 7 maps to commandLists; id 99 has no entry.
  table.commandScopes.emplace(7, commandLists);
  table.globalScopes.emplace("opener", globalLists);
  // The "other" plugin's global "*" is expected to be absent from the result; only the global
  // scope keyed "opener" is taken.
  table.globalScopes.emplace("other", ScopeLists{{urlItem("*")}, {}});
  const trellis::acl::PermissionAuthority authority({}, std::move(table));

  trellis::acl::CommandGrant withScope;
  withScope.scopeId = 7;
  trellis::acl::CommandGrant withUnknownScope;
  withUnknownScope.scopeId = 99;
  // The default-constructed grant and the one with id 99 add no list, so the expected result is
  // two lists: the command list, then the global one.
  const std::vector<trellis::acl::CommandGrant> grants{withScope, trellis::acl::CommandGrant{}, withUnknownScope};

  const auto scopes = scopesInForce(authority, grants);
  ASSERT_EQ(scopes.size(), 2u);
  EXPECT_EQ(scopes[0], commandLists);
  EXPECT_EQ(scopes[1], globalLists);
}

}  // namespace
}  // namespace opener
