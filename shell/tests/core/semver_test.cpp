/*
 * Checks the semantic-version parser against strings it must accept and strings it must refuse.
 * Each accepted case must split into its numeric triple and its pre-release and build identifiers.
 * It must also print back to exactly the input text, so parsing and toString are tested as a round
 * trip. Each refused case must return an error with a non-empty message.
 */
#include <gtest/gtest.h>

#include "trellis/semver.hpp"

namespace {

// One accepted input and the fields it must parse into; pre and build hold the dot-separated
// identifiers in order.
struct Valid {
  const char* text;
  std::uint64_t major, minor, patch;
  std::vector<std::string> pre, build;
};

TEST(SemVer, ParsesTheGrammar) {
  const Valid cases[] = {
      {"0.1.1", 0, 1, 1, {}, {}},
      {"1.0.0-alpha", 1, 0, 0, {"alpha"}, {}},
      {"1.0.0-alpha.1", 1, 0, 0, {"alpha", "1"}, {}},
      {"1.0.0-0.3.7", 1, 0, 0, {"0", "3", "7"}, {}},
      {"1.0.0-x.7.z.92", 1, 0, 0, {"x", "7", "z", "92"}, {}},
      {"1.0.0-x-y-z.--", 1, 0, 0, {"x-y-z", "--"}, {}},
      {"1.0.0+20130313144700", 1, 0, 0, {}, {"20130313144700"}},
      {"1.0.0-beta+exp.sha.5114f85", 1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}},
      {"1.0.0+21AF26D3----117B344092BD", 1, 0, 0, {}, {"21AF26D3----117B344092BD"}},
      {"1.0.0+001", 1, 0, 0, {}, {"001"}},
      {"18446744073709551615.0.0", 18446744073709551615ull, 0, 0, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = trellis::parseSemVer(c.text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->major, c.major);
    EXPECT_EQ(parsed->minor, c.minor);
    EXPECT_EQ(parsed->patch, c.patch);
    EXPECT_EQ(parsed->pre, c.pre);
    EXPECT_EQ(parsed->build, c.build);
    // The round trip means leading zeros in build metadata, as in "1.0.0+001", must survive
    // printing unchanged.
    EXPECT_EQ(parsed->toString(), c.text);
  }
}

TEST(SemVer, RejectsWhatTheGrammarExcludes) {
  // Build metadata may have leading zeros but a numeric pre-release identifier may not, so
  // "1.2.3-01" fails while "1.0.0+001" passes. One past the largest 64-bit value must be refused
  // rather than wrapped.
  const char* cases[] = {"",        "1",          "1.2",        "1.2.3.4",     "01.2.3",   "1.02.3",
                         "1.2.03",  "1.2.3-",     "1.2.3+",     "1.2.3-01",    "1.2.3-a..b", "1.2.3-a$",
                         "v1.2.3",  " 1.2.3",     "1.2.3 ",     "-1.2.3",      "1.2.-3",   "18446744073709551616.0.0",
                         "1.2.3+a+b", "a.b.c"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    auto parsed = trellis::parseSemVer(text);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_FALSE(parsed.error().empty());
  }
}

TEST(SemVer, TheApplicationVersionHasNoPreRelease) {
  auto parsed = trellis::parseSemVer("0.1.1");
  ASSERT_TRUE(parsed);
  EXPECT_EQ((trellis::SemVer{0, 1, 1, {}, {}}), *parsed);
}

}  // namespace
