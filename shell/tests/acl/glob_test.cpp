/*
 * Tests Glob, the label and URL pattern matcher. A parameter table of pattern, text and expected
 * result covers literal labels, "*", "?", bracket classes with ranges and "!" or "^" negation, and
 * URL-style patterns. A match must cover the whole text. Separate tests show the two ways to build
 * a Glob: compile reports an unterminated class as an error, and the constructor reads it
 * literally. They also cover equality by source text, copies and a long input with many stars.
 */
#include "trellis/acl/glob.hpp"

#include <gtest/gtest.h>

namespace trellis::acl {
namespace {

struct GlobCase {
  const char* pattern;
  const char* text;
  bool matches;
};

class GlobTable : public ::testing::TestWithParam<GlobCase> {};

TEST_P(GlobTable, MatchesWholeText) {
  const auto& c = GetParam();
  // Every pattern in the table goes through strict compile, so each must be valid.
  auto glob = Glob::compile(c.pattern);
  ASSERT_TRUE(glob.has_value()) << c.pattern;
  EXPECT_EQ(glob->matches(c.text), c.matches) << "pattern '" << c.pattern << "' text '" << c.text << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Labels, GlobTable,
    ::testing::Values(
        // Plain labels compare byte for byte, whole and case-sensitively.
        GlobCase{"main", "main", true}, GlobCase{"main", "Main", false}, GlobCase{"main", "main2", false},
        GlobCase{"main", "mai", false}, GlobCase{"main", "", false}, GlobCase{"", "", true},
        GlobCase{"", "x", false},
        // "*" takes any run, the empty one too.
        GlobCase{"*", "", true}, GlobCase{"*", "anything/at:all", true}, GlobCase{"main-*", "main-", true},
        GlobCase{"main-*", "main-2", true}, GlobCase{"main-*", "main", false}, GlobCase{"*-panel", "left-panel", true},
        GlobCase{"*-panel", "left-panels", false}, GlobCase{"a*b*c", "abc", true}, GlobCase{"a*b*c", "axxbyyc", true},
        GlobCase{"a*b*c", "axxbyy", false}, GlobCase{"a**b", "ab", true}, GlobCase{"*a*a*a*b", "aaaaaaaaaaaaaaaa", false},
        // "?" takes exactly one character, a multi-byte one too.
        GlobCase{"win?", "win1", true}, GlobCase{"win?", "win", false}, GlobCase{"win?", "win12", false},
        GlobCase{"caf?", "caf\xc3\xa9", true}, GlobCase{"??", "\xc3\xa9", false},
        // Classes, ranges and both negation marks.
        GlobCase{"w[0-9]", "w7", true}, GlobCase{"w[0-9]", "wx", false}, GlobCase{"w[abc]", "wb", true},
        GlobCase{"w[!abc]", "wb", false}, GlobCase{"w[!abc]", "wd", true}, GlobCase{"w[^0-9]", "w5", false},
        GlobCase{"w[^0-9]", "w-", true}, GlobCase{"[]]", "]", true}, GlobCase{"[a-]", "-", true},
        GlobCase{"[!]]", "a", true}, GlobCase{"[!]]", "]", false}, GlobCase{"[a-cx-z]", "y", true},
        GlobCase{"[a-cx-z]", "m", false}, GlobCase{"[\xc3\xa0-\xc3\xbf]", "\xc3\xa9", true},
        // The opener's URL items: "*" crosses "/" and ":".
        GlobCase{"https://*", "https://example.com/a:b/c", true}, GlobCase{"https://*", "HTTPS://example.com", false},
        GlobCase{"https://*", "https:example.com", false}, GlobCase{"mailto:*", "mailto:a@b.c", true},
        GlobCase{"tel:*", "tel:", true}, GlobCase{"http://*", "https://x", false}));

TEST(Glob, UnterminatedClassIsAnErrorWhenStrict) {
  // The class opened at offset 1 never closes.
  const auto glob = Glob::compile("w[0-9");
  ASSERT_FALSE(glob.has_value());
  // The error keeps the full source pattern, and its message names the problem.
  EXPECT_EQ(glob.error().pattern, "w[0-9");
  EXPECT_NE(glob.error().message.find("unterminated"), std::string::npos);
}

TEST(Glob, UnterminatedClassStandsForItselfWhenLenient) {
  // The constructor is the lenient path: "[" stands for itself, so the pattern needs the literal
  // prefix "w[0" followed by anything.
  const Glob glob("w[0*");
  EXPECT_TRUE(glob.matches("w[0"));
  EXPECT_TRUE(glob.matches("w[0xyz"));
  EXPECT_FALSE(glob.matches("w0"));
}

TEST(Glob, EqualityFollowsTheSourcePattern) {
  EXPECT_EQ(Glob("main"), *Glob::compile("main"));
  EXPECT_NE(Glob("main"), Glob("main*"));
  EXPECT_EQ(Glob("a*b").pattern(), "a*b");
}

// A copy must match exactly like the original, including the class and the trailing star.
TEST(Glob, CopiesShareTheCompiledForm) {
  const Glob original("w[0-9]*");
  const Glob copy = original;  // NOLINT: the copy is what is tested
  EXPECT_TRUE(copy.matches("w1-x"));
  EXPECT_FALSE(copy.matches("x1"));
}

// 20000 'a' characters against five stars and a final 'b' that never occurs. The test has no
// timer, so a matcher that backtracks badly shows up as a slow run, not a failed assertion.
TEST(Glob, LongTextWithManyStarsStaysLinear) {
  const std::string text(20000, 'a');
  EXPECT_FALSE(Glob("*a*a*a*a*a*b").matches(text));
  EXPECT_TRUE(Glob("*a*a*a*a*a").matches(text));
}

}  // namespace
}  // namespace trellis::acl
