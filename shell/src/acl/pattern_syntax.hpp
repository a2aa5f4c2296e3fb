// The pattern syntax shared by every URL-pattern component: the tokenizer and
// the parser that turns one component's pattern into a list of parts.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trellis::acl::detail {

enum class TokenType { open, close, regexp, name, character, escapedCharacter, otherModifier, asterisk, end, invalidCharacter };

struct Token {
  TokenType type;
  std::size_t index;  // byte offset of the token in the pattern
  std::string value;
};

enum class TokenizePolicy { strict, lenient };

// Splits a pattern into tokens, ending with one "end" token. In strict mode a
// malformed piece is an error; in lenient mode it becomes an invalid-character
// token (used while a constructor string is split into components).
std::expected<std::vector<Token>, std::string> tokenize(std::string_view input, TokenizePolicy policy);

enum class PartType { fixed, segmentWildcard, fullWildcard };
enum class Modifier { none, optional, zeroOrMore, oneOrMore };

struct Part {
  PartType type = PartType::fixed;
  std::string value;  // the fixed text of a fixed part
  Modifier modifier = Modifier::none;
  std::string name;
  std::string prefix;
  std::string suffix;
};

// How one component reads its pattern: the character that ends a ":name"
// group ("/" in paths, "." in host names) and the one that a following group
// takes as its prefix ("/" in paths).
struct ComponentOptions {
  std::optional<char> delimiter;
  std::optional<char> prefix;
};

// Canonicalises a piece of fixed text of a component (for example lower-cases
// a host name); an error refuses the pattern.
using FixedTextEncoder = std::expected<std::string, std::string> (*)(std::string_view);

std::expected<std::vector<Part>, std::string> parsePattern(std::string_view pattern, const ComponentOptions& options,
                                                          FixedTextEncoder encode);

}  // namespace trellis::acl::detail
