/*
 * Checks UrlPattern::parse and the parsed pattern's matches, component and equality against fixed
 * tables of absolute-address patterns. Three parameterised suites share one shape: each row is
 * parsed first, then its match answer, one split component or its error message is compared. Rows
 * that must parse assert it before use, so a parse failure is reported with its message and the
 * empty result is never touched. Two plain tests cover equality of canonical forms and matching
 * against a very long address.
 */
#include "trellis/acl/url_pattern.hpp"

#include <gtest/gtest.h>

namespace trellis::acl {
namespace {

// One row: the pattern text, an address to test, and whether it must match.
struct MatchCase {
  const char* pattern;
  const char* url;
  bool matches;
};

class UrlPatternMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(UrlPatternMatch, MatchesAbsoluteAddresses) {
  const auto& c = GetParam();
  const auto pattern = UrlPattern::parse(c.pattern);
  ASSERT_TRUE(pattern.has_value()) << c.pattern << ": " << pattern.error().message;
  // Both strings go into the failure message, since every row shares this one test body.
  EXPECT_EQ(pattern->matches(c.url), c.matches) << "pattern '" << c.pattern << "' url '" << c.url << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Standard, UrlPatternMatch,
    ::testing::Values(
        // A named group takes one path segment; search, hash and user info are free.
        MatchCase{"https://example.com/books/:id", "https://example.com/books/123", true},
        MatchCase{"https://example.com/books/:id", "https://example.com/books/123?x=1#top", true},
        MatchCase{"https://example.com/books/:id", "https://user:pw@example.com/books/1", true},
        MatchCase{"https://example.com/books/:id", "https://example.com/books", false},
        MatchCase{"https://example.com/books/:id", "https://example.com/books/", false},
        MatchCase{"https://example.com/books/:id", "https://example.com/books/1/2", false},
        MatchCase{"https://example.com/books/:id", "http://example.com/books/1", false},
        MatchCase{"https://example.com/books/:id", "https://EXAMPLE.com/books/1", true},
        // A host without a port means the default port only.
        MatchCase{"https://example.com/books/:id", "https://example.com:443/books/1", true},
        MatchCase{"https://example.com/books/:id", "https://example.com:8443/books/1", false},
        MatchCase{"https://example.com:8080/*", "https://example.com:8080/x", true},
        MatchCase{"https://example.com:8080/*", "https://example.com/x", false},
        MatchCase{"https://example.com:443/*", "https://example.com/x", true},
        // A host wildcard crosses dots; the host is compared whole.
        MatchCase{"https://*.example.com/*", "https://a.example.com/", true},
        MatchCase{"https://*.example.com/*", "https://a.b.example.com/x/y", true},
        MatchCase{"https://*.example.com/*", "https://example.com/", false},
        MatchCase{"https://*.example.com/*", "https://evil.com/.example.com/", false},
        MatchCase{"https://*.example.com/*", "https://a.example.com.evil.com/", false},
        MatchCase{"https://:sub.example.com/*", "https://a.example.com/", true},
        MatchCase{"https://:sub.example.com/*", "https://a.b.example.com/", false},
        // Optional text groups, port wildcards and a "/"-prefixed wildcard.
        MatchCase{"http{s}?://localhost:*/api/*", "http://localhost:3000/api/x", true},
        MatchCase{"http{s}?://localhost:*/api/*", "https://localhost:8443/api/", true},
        MatchCase{"http{s}?://localhost:*/api/*", "https://localhost/api/v1/items", true},
        MatchCase{"http{s}?://localhost:*/api/*", "ftp://localhost/api/x", false},
        MatchCase{"http{s}?://localhost:*/api/*", "http://localhost:3000/apix", false},
        MatchCase{"http{s}?://localhost:*/api/*", "http://localhost:3000/api", false},
        // Modifiers: "?" takes the "/" prefix with it, "+" and "*" repeat segments.
        MatchCase{"https://example.com/books/:id?", "https://example.com/books", true},
        MatchCase{"https://example.com/books/:id?", "https://example.com/books/7", true},
        MatchCase{"https://example.com/books/:id?", "https://example.com/books/", false},
        MatchCase{"https://example.com/foo/:bar+", "https://example.com/foo/a/b/c", true},
        MatchCase{"https://example.com/foo/:bar+", "https://example.com/foo", false},
        MatchCase{"https://example.com/foo/:bar*", "https://example.com/foo", true},
        MatchCase{"https://example.com/foo/:bar*", "https://example.com/foo/a/b", true},
        MatchCase{"https://example.com/{foo/}?bar", "https://example.com/bar", true},
        MatchCase{"https://example.com/{foo/}?bar", "https://example.com/foo/bar", true},
        MatchCase{"https://example.com/{foo/}?bar", "https://example.com/foo/baz", false},
        MatchCase{"https://example.com/*.png", "https://example.com/a/b.png", true},
        MatchCase{"https://example.com/*.png", "https://example.com/a.jpg", false},
        MatchCase{"https://example.com/foo\\:bar", "https://example.com/foo:bar", true},
        // Search and hash when the pattern gives them. After a wildcard "?"
        // is a modifier, so the search needs "\?" there.
        MatchCase{"https://example.com/x?q=1", "https://example.com/x?q=1", true},
        MatchCase{"https://example.com/*\\?q=1", "https://example.com/x?q=1", true},
        MatchCase{"https://example.com/*\\?q=1", "https://example.com/x?q=2", false},
        MatchCase{"https://example.com/*\\?q=1", "https://example.com/x", false},
        MatchCase{"https://example.com/*?", "https://example.com/x?anything", true},
        MatchCase{"https://example.com/*#top", "https://example.com/x#top", true},
        MatchCase{"https://example.com/*#top", "https://example.com/x?a#other", false},
        // Addresses are read as a browser reads them.
        MatchCase{"https://example.com/books/*", "https://example.com/books/../admin", false},
        MatchCase{"https://example.com/admin", "https://example.com/books/../admin", true},
        MatchCase{"https://example.com/a%20b", "https://example.com/a b", true},
        MatchCase{"http://[\\:\\:1]:8080/*", "http://[::1]:8080/x", true},
        // Non-special schemes: no host, the whole path is one component.
        MatchCase{"mailto:*@example.com", "mailto:joe@example.com", true},
        MatchCase{"mailto:*@example.com", "mailto:joe@example.org", false},
        MatchCase{"data:*", "data:text/plain,hi", true},
        // What is not an absolute address matches nothing.
        MatchCase{"https://*", "not a url", false}, MatchCase{"https://*", "", false},
        MatchCase{"https://*", "https://exa mple.com/", false}, MatchCase{"https://*", "https://host:99999/", false}));

// One row: a pattern, which component to read back, and the text that component must hold.
struct ComponentCase {
  const char* pattern;
  UrlComponent component;
  const char* expected;
};

class UrlPatternComponents : public ::testing::TestWithParam<ComponentCase> {};

TEST_P(UrlPatternComponents, SplitsTheConstructorString) {
  const auto& c = GetParam();
  const auto pattern = UrlPattern::parse(c.pattern);
  ASSERT_TRUE(pattern.has_value()) << pattern.error().message;
  // component returns the pattern text kept for that part after splitting and canonicalising.
  EXPECT_EQ(pattern->component(c.component), c.expected) << c.pattern;
}

using enum UrlComponent;
// Username and password read "*" when the pattern has no user info; search and hash read "*" when
// the pattern ends before them, but a given hash leaves the search empty, as "#h" does. The port
// is empty when it equals the scheme's default, so ":443" disappears for https but stays for http.
// After a wildcard "?q" stays in the pathname; a bare host gets pathname "*", yet "?q" right after
// the host gives "/".
INSTANTIATE_TEST_SUITE_P(
    Standard, UrlPatternComponents,
    ::testing::Values(ComponentCase{"https://example.com/books/:id", protocol, "https"},
                      ComponentCase{"https://example.com/books/:id", username, "*"},
                      ComponentCase{"https://example.com/books/:id", password, "*"},
                      ComponentCase{"https://example.com/books/:id", hostname, "example.com"},
                      ComponentCase{"https://example.com/books/:id", port, ""},
                      ComponentCase{"https://example.com/books/:id", pathname, "/books/:id"},
                      ComponentCase{"https://example.com/books/:id", search, "*"},
                      ComponentCase{"https://example.com/books/:id", hash, "*"},
                      ComponentCase{"http{s}?://localhost:*/api/*", protocol, "http{s}?"},
                      ComponentCase{"http{s}?://localhost:*/api/*", port, "*"},
                      ComponentCase{"https://example.com:443/x", port, ""},
                      ComponentCase{"http://example.com:443/x", port, "443"},
                      // ":p" would be a named group, so the colon is escaped.
                      ComponentCase{"https://u\\:p@example.com/x", username, "u"},
                      ComponentCase{"https://u\\:p@example.com/x", password, "p"},
                      ComponentCase{"https://example.com/*?q", pathname, "/*?q"},
                      ComponentCase{"https://example.com?q", pathname, "/"},
                      ComponentCase{"https://example.com/x#h", search, ""},
                      ComponentCase{"https://example.com", pathname, "*"},
                      ComponentCase{"data:*", hostname, ""}));

// One row: a malformed pattern and a phrase its error message must contain.
struct ErrorCase {
  const char* pattern;
  const char* messagePart;
};

class UrlPatternErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(UrlPatternErrors, RefusesWithAReadableError) {
  const auto& c = GetParam();
  const auto pattern = UrlPattern::parse(c.pattern);
  ASSERT_FALSE(pattern.has_value()) << c.pattern;
  EXPECT_EQ(pattern.error().pattern, c.pattern);
  // Only a substring is required, so the wording around the key phrase may change without breaking
  // the rows.
  EXPECT_NE(pattern.error().message.find(c.messagePart), std::string::npos) << pattern.error().message;
}

// Each row breaks one rule: regular-expression groups are refused, a relative or empty pattern is
// not absolute, an unclosed "{" is reported as unexpected, a group name may appear only once, a
// host may hold no space, port 99999 is out of range, a trailing backslash escapes nothing, and
// the scheme may not hold "^".
INSTANTIATE_TEST_SUITE_P(Malformed, UrlPatternErrors,
                         ::testing::Values(ErrorCase{"https://example.com/(\\d+)", "regular-expression"},
                                           ErrorCase{"/books/*", "not absolute"},
                                           ErrorCase{"", "not absolute"},
                                           ErrorCase{"https://example.com/{foo", "unexpected"},
                                           ErrorCase{"https://example.com/:id/:id", "duplicate group name"},
                                           ErrorCase{"https://exa mple.com/", "hostname"},
                                           ErrorCase{"https://example.com:99999/", "out of range"},
                                           ErrorCase{"https://example.com/x\\", "escape"},
                                           ErrorCase{"ht^tp://example.com/", "protocol"}));

TEST(UrlPattern, EqualityComparesCanonicalComponents) {
  // The results are dereferenced unchecked, so each pattern must parse; ":443" on https
  // canonicalises to no port and compares equal, while ":8443" stays and differs.
  EXPECT_EQ(*UrlPattern::parse("https://example.com:443/*"), *UrlPattern::parse("https://example.com/*"));
  EXPECT_NE(*UrlPattern::parse("https://example.com:8443/*"), *UrlPattern::parse("https://example.com/*"));
}

// The address carries 20000 "a/" segments, about 40000 characters, all taken by the one wildcard;
// a matcher whose recursion depth grew with the address length could overflow the stack here.
TEST(UrlPattern, LongAddressesMatchWithoutDeepRecursion) {
  const auto pattern = UrlPattern::parse("https://example.com/*/end");
  ASSERT_TRUE(pattern.has_value());
  std::string url = "https://example.com/";
  for (int i = 0; i < 20000; ++i) url += "a/";
  EXPECT_TRUE(pattern->matches(url + "end"));
  // With "x" in place of "end" the wildcard can stop nowhere that leaves "/end", so the match must
  // fail.
  EXPECT_FALSE(pattern->matches(url + "x"));
}

}  // namespace
}  // namespace trellis::acl
