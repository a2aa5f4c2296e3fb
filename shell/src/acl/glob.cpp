/*
 * Compiles shell-style glob patterns ("*", "?", "[...]" classes) into token lists and matches
 * whole strings against them. Text is decoded as UTF-8, so "?" and a class each take one code
 * point while literals are compared byte for byte. tokenize merges neighbouring literal text and
 * runs of stars; compile rejects an unclosed "[" while the lenient constructor reads it as a
 * literal. A pattern with no wildcard is matched by plain string comparison.
 */
#include "trellis/acl/glob.hpp"

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "utf8.hpp"

namespace trellis::acl {

namespace {

struct Literal {
  std::string text;
};
struct AnyOne {};
struct AnyRun {};
struct Range {
  char32_t first;
  char32_t last;
};
struct CharClass {
  std::vector<Range> ranges;
  bool negated = false;

  bool contains(char32_t c) const {
    bool inside = false;
    // A range with its bounds reversed, as in "[z-a]", contains nothing.
    for (const auto& range : ranges) inside = inside || (range.first <= c && c <= range.last);
    return inside != negated;
  }
};
using Token = std::variant<Literal, AnyOne, AnyRun, CharClass>;

enum class Strictness { strict, lenient };

// Parses the class that starts at the "[" at `open`; returns the class and
// the offset just past its "]", or nothing when no "]" closes it.
std::optional<std::pair<CharClass, std::size_t>> parseClass(std::string_view pattern, std::size_t open) {
  CharClass result;
  std::size_t pos = open + 1;
  // "!" or "^" right after "[" negates the class, so "[!a]" takes any code point except "a".
  if (pos < pattern.size() && (pattern[pos] == '!' || pattern[pos] == '^')) {
    result.negated = true;
    ++pos;
  }
  bool first = true;
  while (pos < pattern.size()) {
    // A "]" in the first member position is a member, not the end: "[]a]" holds "]" and "a".
    if (pattern[pos] == ']' && !first) return std::pair{std::move(result), pos + 1};
    first = false;
    const auto low = detail::decodeAt(pattern, pos);
    pos += low.length;
    // A "-" followed by "]" or the end of the pattern is a plain member, so "[a-]" holds "a" and
    // "-".
    const bool isRange = pos + 1 < pattern.size() && pattern[pos] == '-' && pattern[pos + 1] != ']';
    if (!isRange) {
      result.ranges.push_back({low.value, low.value});
      continue;
    }
    const auto high = detail::decodeAt(pattern, pos + 1);
    pos += 1 + high.length;
    result.ranges.push_back({low.value, high.value});
  }
  return std::nullopt;
}

// Joins text onto a preceding literal, so lenient "a[b" becomes the one literal "a[b" and is then
// compared as plain text.
void appendLiteral(std::vector<Token>& tokens, std::string_view text) {
  if (!tokens.empty()) {
    if (auto* literal = std::get_if<Literal>(&tokens.back())) {
      literal->text.append(text);
      return;
    }
  }
  tokens.emplace_back(Literal{std::string(text)});
}

std::expected<std::vector<Token>, GlobError> tokenize(std::string_view pattern, Strictness strictness) {
  std::vector<Token> tokens;
  std::size_t pos = 0;
  while (pos < pattern.size()) {
    const char c = pattern[pos];
    if (c == '*') {
      // Consecutive stars mean the same as one.
      if (tokens.empty() || !std::holds_alternative<AnyRun>(tokens.back())) tokens.emplace_back(AnyRun{});
      ++pos;
    } else if (c == '?') {
      tokens.emplace_back(AnyOne{});
      ++pos;
    } else if (c == '[') {
      auto parsed = parseClass(pattern, pos);
      if (parsed) {
        tokens.emplace_back(std::move(parsed->first));
        pos = parsed->second;
      } else if (strictness == Strictness::strict) {
        return std::unexpected(GlobError{std::string(pattern),
                                         "unterminated character class at offset " + std::to_string(pos)});
      } else {
        appendLiteral(tokens, "[");
        ++pos;
      }
    } else {
      const std::size_t start = pos;
      while (pos < pattern.size() && pattern[pos] != '*' && pattern[pos] != '?' && pattern[pos] != '[') ++pos;
      appendLiteral(tokens, pattern.substr(start, pos - start));
    }
  }
  return tokens;
}

}  // namespace

struct Glob::Compiled {
  std::string source;
  std::vector<Token> tokens;
  bool literalOnly = false;  // no wildcard at all: a plain comparison

  // Whether the token at `index` takes the text at `pos`; advances `pos`.
  bool step(std::size_t index, std::string_view text, std::size_t& pos) const {
    // Called for every token except a star, which match handles itself; a literal compares bytes,
    // while "?" and a class take one decoded code point.
    const Token& token = tokens[index];
    if (const auto* literal = std::get_if<Literal>(&token)) {
      if (!text.substr(pos).starts_with(literal->text)) return false;
      pos += literal->text.size();
      return true;
    }
    const auto next = detail::decodeAt(text, pos);
    if (const auto* charClass = std::get_if<CharClass>(&token)) {
      if (!charClass->contains(next.value)) return false;
    }
    pos += next.length;
    return true;
  }

  // Wildcard matching that backtracks only to the most recent "*": since a
  // star takes any run, an earlier star never needs to take more. Worst case
  // is text length times pattern length, never exponential.
  bool match(std::string_view text) const {
    // An empty pattern matches only empty text.
    if (literalOnly) return text == source;
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t index = 0;
    std::size_t pos = 0;
    std::size_t starIndex = none;
    std::size_t starPos = 0;
    while (pos < text.size()) {
      if (index < tokens.size()) {
        if (std::holds_alternative<AnyRun>(tokens[index])) {
          starIndex = index++;
          starPos = pos;
          continue;
        }
        std::size_t next = pos;
        if (step(index, text, next)) {
          pos = next;
          ++index;
          continue;
        }
      }
      // On a mismatch, or when text remains after the last token, the latest star takes one more
      // code point and matching resumes after it. For "a*b" against "aXb" the star first takes
      // nothing, "b" fails at "X", and the retry takes "X" so "b" matches.
      if (starIndex == none) return false;
      starPos += detail::decodeAt(text, starPos).length;
      pos = starPos;
      index = starIndex + 1;
    }
    while (index < tokens.size() && std::holds_alternative<AnyRun>(tokens[index])) ++index;
    return index == tokens.size();
  }
};

namespace {

std::shared_ptr<const Glob::Compiled> makeCompiled(std::string_view pattern, std::vector<Token> tokens) {
  auto compiled = std::make_shared<Glob::Compiled>();
  compiled->source = std::string(pattern);
  compiled->literalOnly =
      tokens.empty() || (tokens.size() == 1 && std::holds_alternative<Literal>(tokens.front()));
  compiled->tokens = std::move(tokens);
  return compiled;
}

}  // namespace

std::expected<Glob, GlobError> Glob::compile(std::string_view pattern) {
  auto tokens = tokenize(pattern, Strictness::strict);
  if (!tokens) return std::unexpected(std::move(tokens.error()));
  return Glob(makeCompiled(pattern, std::move(*tokens)));
}

// Lenient tokenizing returns no error, so dereferencing the result cannot fail.
Glob::Glob(std::string_view pattern) : compiled_(makeCompiled(pattern, *tokenize(pattern, Strictness::lenient))) {}

bool Glob::matches(std::string_view text) const { return compiled_->match(text); }

const std::string& Glob::pattern() const { return compiled_->source; }

}  // namespace trellis::acl
