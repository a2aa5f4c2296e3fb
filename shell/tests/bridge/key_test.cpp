/*
 * Tests BridgeKey. generate yields a 32-character lower-case hex text that differs from call to
 * call. matches accepts only a text equal byte for byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "trellis/bridge/key.hpp"

namespace trellis::bridge {
namespace {

TEST(BridgeKey, Is32LowerCaseHexDigits) {
  const auto key = BridgeKey::generate();
  // generate can fail; if it does, its error text is printed.
  ASSERT_TRUE(key.has_value()) << key.error();
  EXPECT_EQ(key->text().size(), 32u);
  EXPECT_TRUE(std::ranges::all_of(key->text(), [](char c) { return std::isxdigit(c) && !std::isupper(c); }))
      << key->text();
}

TEST(BridgeKey, EachLaunchGetsAFreshKey) {
  const auto first = BridgeKey::generate();
  const auto second = BridgeKey::generate();
  ASSERT_TRUE(first && second);
  // Two keys from back-to-back calls must differ; identical texts fail this test.
  EXPECT_NE(first->text(), second->text());
}

TEST(BridgeKey, MatchesOnlyTheExactText) {
  // Each probe below changes one thing: a digit at either end, letter case, or length by one. The
  // empty text is probed too.
  const auto key = BridgeKey::fromText("0123456789abcdef0123456789abcdef");
  EXPECT_TRUE(key.matches("0123456789abcdef0123456789abcdef"));
  EXPECT_FALSE(key.matches("0123456789abcdef0123456789abcdee"));  // last digit
  EXPECT_FALSE(key.matches("1123456789abcdef0123456789abcdef"));  // first digit
  EXPECT_FALSE(key.matches("0123456789ABCDEF0123456789ABCDEF"));  // letter case
  EXPECT_FALSE(key.matches("0123456789abcdef0123456789abcde"));   // shorter
  EXPECT_FALSE(key.matches("0123456789abcdef0123456789abcdef0"));  // longer
  EXPECT_FALSE(key.matches(""));
}

}  // namespace
}  // namespace trellis::bridge
