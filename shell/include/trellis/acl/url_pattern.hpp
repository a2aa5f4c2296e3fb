// URL patterns in the syntax of the WHATWG URL Pattern standard, enough to
// say which remote pages a grant covers: "https://*.example.com/*",
// "https://example.com/books/:id", "http{s}?://localhost:*/api/*".
//
// A pattern has eight components (protocol, username, password, hostname,
// port, pathname, search, hash). Each is compiled once into an automaton, so
// matching is linear in the address and never recurses. Supported: fixed text,
// "*" wildcards, ":name" groups, "{...}" groups, the modifiers "?", "*" and
// "+", and "\" escapes. Regular-expression groups "(...)" are refused.
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace trellis::acl {

struct UrlPatternError {
  std::string pattern;
  std::string message;
  bool operator==(const UrlPatternError&) const = default;
};

enum class UrlComponent : std::size_t { protocol, username, password, hostname, port, pathname, search, hash };
inline constexpr std::size_t kUrlComponentCount = 8;

class UrlPattern {
 public:
  // Parses an absolute constructor string; components it leaves out are "*",
  // except the port, which is "" (the default port only) once a host is given.
  static std::expected<UrlPattern, UrlPatternError> parse(std::string_view pattern);

  // Whether the absolute address `url` satisfies every component. An address
  // that does not parse satisfies nothing.
  bool matches(std::string_view url) const;

  // The source text, and each component's pattern after defaults and
  // canonicalisation (a special scheme's default port becomes "").
  const std::string& pattern() const;
  const std::string& component(UrlComponent which) const;

  // Equal when every component pattern is: "https://a.com:443/*" equals "https://a.com/*".
  bool operator==(const UrlPattern& other) const;

  struct Compiled;

 private:
  explicit UrlPattern(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace trellis::acl
