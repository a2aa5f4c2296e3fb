// Arbitrary text, as a page or a mistaken build input could supply it, never
// crashes the pattern code: it parses or gives an error, and matching answers.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "trellis/acl/glob.hpp"
#include "trellis/acl/url_pattern.hpp"

namespace trellis::acl {
namespace {

// Pattern and address metacharacters, letters, and bytes that are not UTF-8.
constexpr std::string_view kAlphabet = ":/?#*{}()[]\\@.+%!^-azAZ09 \t\x80\xc3\xa9\xff";

// Draws a length from 0 to maxLength inclusive, so empty text occurs, then fills it with
// characters picked uniformly from kAlphabet.
std::string randomText(std::mt19937& random, std::size_t maxLength) {
  std::uniform_int_distribution<std::size_t> length(0, maxLength);
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string text;
  for (std::size_t i = length(random); i > 0; --i) text.push_back(kAlphabet[pick(random)]);
  return text;
}

TEST(Robustness, ArbitraryUrlPatternsParseOrExplainWhyNot) {
  // A fixed seed makes the 3000 inputs the same on every run, so a failing text can be reproduced.
  std::mt19937 random(20240611);
  std::size_t parsed = 0;
  for (int i = 0; i < 3000; ++i) {
    // Every even round prefixes a scheme so that part of the texts get past the scheme check and
    // reach the rest of parsing.
    const std::string text = (i % 2 == 0 ? "https://" : "") + randomText(random, 24);
    const auto pattern = UrlPattern::parse(text);
    if (!pattern) {
      EXPECT_EQ(pattern.error().pattern, text);
      EXPECT_FALSE(pattern.error().message.empty()) << text;
      continue;
    }
    ++parsed;
    const std::string url = "https://" + randomText(random, 24);
    // Asking twice and comparing checks that matching returns at all on random input and gives a
    // stable answer.
    EXPECT_EQ(pattern->matches(url), pattern->matches(url)) << text << " " << url;
  }
  // At least one text must parse, or the matching checks above never ran.
  EXPECT_GT(parsed, 0u);
}

TEST(Robustness, ArbitraryAddressesAgainstAWideOpenPatternNeverCrash) {
  const auto anything = UrlPattern::parse("*://*");
  ASSERT_TRUE(anything.has_value()) << anything.error().message;
  std::mt19937 random(7);
  for (int i = 0; i < 3000; ++i) {
    const std::string url = randomText(random, 40);
    const bool once = anything->matches(url);
    EXPECT_EQ(once, anything->matches(url)) << url;
  }
  EXPECT_TRUE(anything->matches("https://example.com/"));
  EXPECT_FALSE(anything->matches("no scheme here"));
}

TEST(Robustness, ArbitraryGlobsCompileOrExplainWhyNot) {
  std::mt19937 random(99);
  for (int i = 0; i < 3000; ++i) {
    const std::string pattern = randomText(random, 16);
    const auto strict = Glob::compile(pattern);
    // Compile reports failure, while the constructor builds a Glob from any text; where both exist
    // they must agree on every label.
    const Glob lenient(pattern);
    const std::string label = randomText(random, 16);
    if (strict) {
      EXPECT_EQ(strict->matches(label), lenient.matches(label)) << pattern << " " << label;
    } else {
      EXPECT_FALSE(strict.error().message.empty());
    }
    // A pattern holding none of "*", "?" or "[" must match its own text.
    EXPECT_TRUE(lenient.matches(pattern) || pattern.find_first_of("*?[") != std::string::npos) << pattern;
  }
}

}  // namespace
}  // namespace trellis::acl
