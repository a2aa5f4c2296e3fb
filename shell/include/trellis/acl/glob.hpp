// Label globs: "*" any run of characters, "?" one character, "[...]" one
// character of a class ("[!...]" or "[^...]" negated, "a-z" ranges); every
// other character stands for itself. Matched case-sensitively against the
// whole text. A pattern is compiled once; matching never allocates.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace trellis::acl {

struct GlobError {
  std::string pattern;
  std::string message;  // e.g. "unterminated character class at offset 3"
  bool operator==(const GlobError&) const = default;
};

class Glob {
 public:
  // Strict compilation: an unterminated "[" is an error.
  static std::expected<Glob, GlobError> compile(std::string_view pattern);

  // Lenient compilation for patterns that are fixed data: an unterminated
  // "[" stands for itself.
  explicit Glob(std::string_view pattern);

  bool matches(std::string_view text) const;
  const std::string& pattern() const;

  // Two globs are equal when their source patterns are.
  bool operator==(const Glob& other) const { return pattern() == other.pattern(); }

  struct Compiled;

 private:
  explicit Glob(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
  // Shared so that copying a grant (done on every granted call) stays cheap.
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace trellis::acl
