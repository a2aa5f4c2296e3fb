/*
 * Turns the text of one URL-pattern component into a list of parts in two passes. tokenize runs a
 * Tokenizer over the bytes and always ends the token list with an end token. parsePattern
 * tokenizes strictly and hands the tokens to a PartParser. The parser gathers adjacent fixed text
 * in pending_ and flushes it as one fixed part, through the component's encoder, whenever a group
 * part is added or the end is reached, so fixed and group parts keep pattern order. Named groups
 * become segment wildcards and "*" becomes a full wildcard; parenthesised regular-expression
 * groups are tokenized only to be refused.
 */
#include "pattern_syntax.hpp"

#include <algorithm>

#include "utf8.hpp"

namespace trellis::acl::detail {

namespace {

// Bytes 0x80 and above count as name characters, so a UTF-8 encoded non-ASCII name is read byte by
// byte without decoding.
bool isNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c >= 0x80;
}
// Digits may continue a name but not start one, so ":a1" yields name "a1" while ":1" is a
// malformed name.
bool isNamePart(unsigned char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

class Tokenizer {
 public:
  Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  // The trailing end token carries the input length as its offset and an empty value; the parser
  // only finishes once it consumes that token.
  std::expected<std::vector<Token>, std::string> run() {
    while (pos_ < input_.size()) {
      if (auto ok = next(); !ok) return std::unexpected(ok.error());
    }
    tokens_.push_back({TokenType::end, input_.size(), {}});
    return std::move(tokens_);
  }

 private:
  std::expected<void, std::string> next() {
    const char c = input_[pos_];
    switch (c) {
      // "+" and "?" share one token type; modifierOf later tells them apart by value.
      case '*': return add(TokenType::asterisk, 1);
      case '+':
      case '?': return add(TokenType::otherModifier, 1);
      case '{': return add(TokenType::open, 1);
      case '}': return add(TokenType::close, 1);
      case '\\': return escaped();
      case ':': return name();
      case '(': return regexp();
      default: break;
    }
    // Any other byte starts a character token spanning the cp.length bytes that decodeAt reports
    // at pos_.
    const auto cp = decodeAt(input_, pos_);
    return add(TokenType::character, cp.length);
  }

  std::expected<void, std::string> add(TokenType type, std::size_t length) {
    tokens_.push_back({type, pos_, std::string(input_.substr(pos_, length))});
    pos_ += length;
    return {};
  }

  // A malformed piece: an error, or in lenient mode one invalid character.
  std::expected<void, std::string> malformed(std::string message) {
    // For example, a lone "\" in strict mode fails with "trailing escape character at offset 0".
    if (policy_ == TokenizePolicy::strict) return std::unexpected(message + " at offset " + std::to_string(pos_));
    return add(TokenType::invalidCharacter, decodeAt(input_, pos_).length);
  }

  std::expected<void, std::string> escaped() {
    // A backslash as the last byte has nothing to escape.
    if (pos_ + 1 >= input_.size()) return malformed("trailing escape character");
    const auto cp = decodeAt(input_, pos_ + 1);
    // The value is the escaped character without its backslash, while the index stays at the
    // backslash: "\*" at offset 3 gives value "*", index 3, and pos_ becomes 5.
    tokens_.push_back({TokenType::escapedCharacter, pos_, std::string(input_.substr(pos_ + 1, cp.length))});
    pos_ += 1 + cp.length;
    return {};
  }

  std::expected<void, std::string> name() {
    // The name runs to the first byte that is no name part, so ":id/x" yields name "id" and leaves
    // pos_ at "/"; without a valid first byte end stays at pos_ + 1.
    std::size_t end = pos_ + 1;
    if (end < input_.size() && isNameStart(static_cast<unsigned char>(input_[end]))) {
      while (end < input_.size() && isNamePart(static_cast<unsigned char>(input_[end]))) ++end;
    }
    if (end == pos_ + 1) return malformed("missing group name after ':'");
    tokens_.push_back({TokenType::name, pos_, std::string(input_.substr(pos_ + 1, end - pos_ - 1))});
    pos_ = end;
    return {};
  }

  // Reads a "(...)" group far enough to skip it; the parser refuses it later.
  std::expected<void, std::string> regexp() {
    // depth counts nested parentheses, and a backslash skips the byte after it, so an escaped ")"
    // never closes the group.
    std::size_t depth = 1;
    std::size_t end = pos_ + 1;
    while (end < input_.size() && depth > 0) {
      const char c = input_[end];
      if (c == '\\') {
        end += 2;
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')') --depth;
      ++end;
    }
    // end passes the input size when the last byte is a backslash whose skip runs past the end.
    if (depth != 0 || end > input_.size()) return malformed("unbalanced regular-expression group");
    if (end == pos_ + 2) return malformed("empty regular-expression group");
    // The value drops the outer parentheses: "(a(b))" at offset 0 ends with end 6 and value
    // "a(b)".
    tokens_.push_back({TokenType::regexp, pos_, std::string(input_.substr(pos_ + 1, end - pos_ - 2))});
    pos_ = end;
    return {};
  }

  std::string_view input_;
  TokenizePolicy policy_;
  std::size_t pos_ = 0;
  std::vector<Token> tokens_;
};

Modifier modifierOf(const Token* token) {
  // Null means no modifier followed; since only "?", "+" and "*" tokens reach here, any other
  // value is "+".
  if (token == nullptr) return Modifier::none;
  if (token->value == "?") return Modifier::optional;
  if (token->value == "*") return Modifier::zeroOrMore;
  return Modifier::oneOrMore;
}

// Consumes tokens_ left to right through index_; each tryConsume either takes the token at index_
// when its type matches or takes nothing, so the order of tryConsume calls defines the grammar.
class PartParser {
 public:
  PartParser(std::vector<Token> tokens, const ComponentOptions& options, FixedTextEncoder encode)
      : tokens_(std::move(tokens)), options_(options), encode_(encode) {}

  std::expected<std::vector<Part>, std::string> run() {
    while (index_ < tokens_.size()) {
      if (auto ok = step(); !ok) return std::unexpected(ok.error());
    }
    return std::move(parts_);
  }

 private:
  // Each step takes one of: an optional character plus a group, one fixed character, a braced
  // group, or the end token. For a path, "/:id" gives a segment wildcard with prefix "/"; "a:id"
  // gives a fixed part "a" followed by a group with an empty prefix.
  std::expected<void, std::string> step() {
    const Token* charToken = tryConsume(TokenType::character);
    const Token* nameToken = tryConsume(TokenType::name);
    const Token* wildcard = tryConsumeRegexpOrWildcard(nameToken);
    if (nameToken != nullptr || wildcard != nullptr) {
      std::string prefix = charToken != nullptr ? charToken->value : std::string();
      // Only the prefix character of the component ("/" in paths) binds to
      // the group; any other character stays fixed text.
      if (!prefix.empty() && !(options_.prefix && prefix == std::string(1, *options_.prefix))) {
        pending_ += prefix;
        prefix.clear();
      }
      // Flushing first puts the fixed text collected so far before the new group part.
      if (auto ok = flushPending(); !ok) return ok;
      // A modifier may follow a plain group too: ":id*" becomes a segment wildcard with modifier
      // zeroOrMore, because after a name the asterisk is not taken as a wildcard.
      return addPart(prefix, nameToken, wildcard, "", tryConsumeModifier());
    }
    const Token* fixed = charToken != nullptr ? charToken : tryConsume(TokenType::escapedCharacter);
    if (fixed != nullptr) {
      pending_ += fixed->value;
      return {};
    }
    if (tryConsume(TokenType::open) != nullptr) return group();
    // Only the end token is valid here, so a stray "}", "+" or "?" fails: "a?" gives "unexpected
    // '?' at offset 1".
    if (auto ok = flushPending(); !ok) return ok;
    return consumeRequired(TokenType::end);
  }

  // Called after "{" is consumed; the literal text before and after the optional group becomes
  // that part's prefix and suffix, as in "{/:id.html}?".
  std::expected<void, std::string> group() {
    std::string prefix = consumeText();
    const Token* nameToken = tryConsume(TokenType::name);
    const Token* wildcard = tryConsumeRegexpOrWildcard(nameToken);
    std::string suffix = consumeText();
    if (auto ok = consumeRequired(TokenType::close); !ok) return ok;
    return addPart(prefix, nameToken, wildcard, suffix, tryConsumeModifier());
  }

  const Token* tryConsume(TokenType type) {
    if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }
  const Token* tryConsumeModifier() {
    const Token* token = tryConsume(TokenType::otherModifier);
    return token != nullptr ? token : tryConsume(TokenType::asterisk);
  }
  const Token* tryConsumeRegexpOrWildcard(const Token* nameToken) {
    const Token* token = tryConsume(TokenType::regexp);
    // An asterisk counts as a full wildcard only when no name precedes it; after a name it is left
    // for tryConsumeModifier.
    if (nameToken == nullptr && token == nullptr) token = tryConsume(TokenType::asterisk);
    return token;
  }
  std::expected<void, std::string> consumeRequired(TokenType type) {
    if (tryConsume(type) != nullptr) return {};
    // Clamped so that a failure after the end token was consumed still reports the last token.
    const Token& found = tokens_[std::min(index_, tokens_.size() - 1)];
    return std::unexpected("unexpected '" + found.value + "' at offset " + std::to_string(found.index));
  }
  std::string consumeText() {
    std::string text;
    for (;;) {
      const Token* token = tryConsume(TokenType::character);
      if (token == nullptr) token = tryConsume(TokenType::escapedCharacter);
      if (token == nullptr) return text;
      text += token->value;
    }
  }

  std::expected<void, std::string> flushPending() {
    if (pending_.empty()) return {};
    auto encoded = encode_(pending_);
    if (!encoded) return std::unexpected(encoded.error());
    parts_.push_back({PartType::fixed, std::move(*encoded), Modifier::none, {}, {}, {}});
    pending_.clear();
    return {};
  }

  std::expected<void, std::string> addPart(const std::string& prefix, const Token* nameToken, const Token* wildcard,
                                           const std::string& suffix, const Token* modifierToken) {
    const Modifier modifier = modifierOf(modifierToken);
    // A braced group with only text and no modifier, such as "{abc}", is plain fixed text and
    // joins pending_.
    if (nameToken == nullptr && wildcard == nullptr && modifier == Modifier::none) {
      pending_ += prefix;
      return {};
    }
    if (auto ok = flushPending(); !ok) return ok;
    // A text-only group with a modifier, such as "{abc}?", becomes a fixed part carrying that
    // modifier; an empty "{}?" adds nothing.
    if (nameToken == nullptr && wildcard == nullptr) {
      if (prefix.empty()) return {};
      auto encoded = encode_(prefix);
      if (!encoded) return std::unexpected(encoded.error());
      parts_.push_back({PartType::fixed, std::move(*encoded), modifier, {}, {}, {}});
      return {};
    }
    if (wildcard != nullptr && wildcard->type == TokenType::regexp) {
      return std::unexpected("regular-expression groups are not supported: (" + wildcard->value + ")");
    }
    Part part;
    part.type = wildcard != nullptr ? PartType::fullWildcard : PartType::segmentWildcard;
    part.modifier = modifier;
    // Unnamed wildcards are numbered "0", "1", ... in order of appearance; explicit names cannot
    // start with a digit, so they never take these.
    part.name = nameToken != nullptr ? nameToken->value : std::to_string(nextNumericName_++);
    // Fixed parts have empty names, so only group parts are compared.
    if (std::ranges::any_of(parts_, [&](const Part& p) { return p.name == part.name && p.type != PartType::fixed; })) {
      return std::unexpected("duplicate group name '" + part.name + "'");
    }
    auto encodedPrefix = encode_(prefix);
    if (!encodedPrefix) return std::unexpected(encodedPrefix.error());
    auto encodedSuffix = encode_(suffix);
    if (!encodedSuffix) return std::unexpected(encodedSuffix.error());
    part.prefix = std::move(*encodedPrefix);
    part.suffix = std::move(*encodedSuffix);
    parts_.push_back(std::move(part));
    return {};
  }

  std::vector<Token> tokens_;
  ComponentOptions options_;
  FixedTextEncoder encode_;
  std::size_t index_ = 0;
  // Fixed text collected since the last part, still unencoded; flushPending encodes it as one
  // piece.
  std::string pending_;
  std::vector<Part> parts_;
  // Counter for unnamed group names; it advances only when such a group is about to be added.
  unsigned nextNumericName_ = 0;
};

}  // namespace

std::expected<std::vector<Token>, std::string> tokenize(std::string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

std::expected<std::vector<Part>, std::string> parsePattern(std::string_view pattern, const ComponentOptions& options,
                                                          FixedTextEncoder encode) {
  // Strict mode means a malformed escape, name or parenthesised group refuses the whole pattern
  // instead of becoming an invalid-character token.
  auto tokens = tokenize(pattern, TokenizePolicy::strict);
  if (!tokens) return std::unexpected(tokens.error());
  return PartParser(std::move(*tokens), options, encode).run();
}

}  // namespace trellis::acl::detail
