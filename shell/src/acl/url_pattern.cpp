/*
 * Compiles a URL-pattern string into one automaton per component and matches absolute addresses
 * against them. parse splits the pattern into its eight component patterns, fills each missing one
 * with "*", and parses each with its encoder and options from kComponentRules. The automata are
 * stored in component order inside a shared Compiled block. matches splits an address with
 * splitUrl and requires every component automaton to accept its piece, so automaton i must stay
 * aligned with UrlComponent i.
 */
#include "trellis/acl/url_pattern.hpp"

#include <algorithm>
#include <vector>

#include "constructor_string.hpp"
#include "pattern_automaton.hpp"
#include "pattern_syntax.hpp"
#include "url_components.hpp"

namespace trellis::acl {

namespace {

using detail::ComponentOptions;
using detail::EncodeSet;
using Encoded = std::expected<std::string, std::string>;

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Fixed protocol text is lower-cased and limited to scheme characters: "HTTPS" gives "https",
// while "ht tp" is refused.
Encoded encodeProtocol(std::string_view text) {
  std::string out = lowerAscii(text);
  const bool valid = std::ranges::all_of(out, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
  if (!valid) return std::unexpected("invalid protocol text '" + std::string(text) + "'");
  return out;
}

// Non-ASCII bytes are refused and the rest lower-cased, matching the lower-cased hostname that
// splitUrl produces.
Encoded encodeHostname(std::string_view text) {
  const bool valid = std::ranges::all_of(text, [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b > 0x20 && b < 0x7F && std::string_view("#%/<>?@\\^|").find(c) == std::string_view::npos;
  });
  if (!valid) return std::unexpected("invalid hostname text '" + std::string(text) + "' (write names in ASCII)");
  return lowerAscii(text);
}

Encoded encodePort(std::string_view text) {
  if (!std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::unexpected("invalid port text '" + std::string(text) + "'");
  }
  unsigned long value = 0;
  // Clamping at 100000 keeps long digit strings from overflowing while still exceeding 65535:
  // "99999999999" becomes 100000 and is out of range.
  for (const char c : text) value = std::min(value * 10 + static_cast<unsigned long>(c - '0'), 100000UL);
  if (value > 65535) {
    return std::unexpected("port " + std::string(text) + " is out of range");
  }
  // In-range text is returned as written.
  return std::string(text);
}

Encoded encodeUserinfo(std::string_view text) { return detail::percentEncode(text, EncodeSet::userinfo); }
Encoded encodePath(std::string_view text) { return detail::percentEncode(text, EncodeSet::path); }
Encoded encodeQuery(std::string_view text) { return detail::percentEncode(text, EncodeSet::query); }
Encoded encodeFragment(std::string_view text) { return detail::percentEncode(text, EncodeSet::fragment); }

struct ComponentRule {
  std::string_view name;
  detail::FixedTextEncoder encode;
  ComponentOptions options;
};

// In component order: protocol, username, password, hostname, port,
// pathname, search, hash. The path of a special scheme reads "/" segments.
const std::array<ComponentRule, kUrlComponentCount> kComponentRules{{
    {"protocol", encodeProtocol, {}},
    {"username", encodeUserinfo, {}},
    {"password", encodeUserinfo, {}},
    {"hostname", encodeHostname, {'.', std::nullopt}},
    {"port", encodePort, {}},
    {"pathname", encodePath, {'/', '/'}},
    {"search", encodeQuery, {}},
    {"hash", encodeFragment, {}},
}};

constexpr auto index(UrlComponent c) { return static_cast<std::size_t>(c); }

}  // namespace

struct UrlPattern::Compiled {
  std::string source;
  // Component pattern texts after missing ones are filled with "*" and a default port is cleared;
  // equality compares these.
  std::array<std::string, kUrlComponentCount> components;
  std::vector<detail::PatternAutomaton> automata;
};

std::expected<UrlPattern, UrlPatternError> UrlPattern::parse(std::string_view pattern) {
  const auto fail = [&](std::string message) {
    return std::unexpected(UrlPatternError{std::string(pattern), std::move(message)});
  };
  auto split = detail::splitConstructorString(pattern);
  if (!split) return fail(split.error());
  // Without a protocol component the pattern cannot describe absolute addresses.
  if (!(*split)[index(UrlComponent::protocol)]) return fail("the pattern names no protocol, so it is not absolute");

  auto compiled = std::make_shared<Compiled>();
  compiled->source = std::string(pattern);
  // Any component the constructor string leaves unset becomes "*", which accepts anything in that
  // component.
  for (std::size_t i = 0; i < kUrlComponentCount; ++i) compiled->components[i] = (*split)[i].value_or("*");

  auto& protocol = compiled->components[index(UrlComponent::protocol)];
  auto& port = compiled->components[index(UrlComponent::port)];
  if (detail::isSpecialScheme(lowerAscii(protocol)) && port == detail::defaultPortOf(lowerAscii(protocol))) port.clear();
  const bool specialPaths = detail::protocolMatchesSpecialScheme(lowerAscii(protocol));

  for (std::size_t i = 0; i < kUrlComponentCount; ++i) {
    const ComponentRule& rule = kComponentRules[i];
    ComponentOptions options = rule.options;
    // When the protocol pattern fails protocolMatchesSpecialScheme, the path gets no delimiter or
    // prefix, so "/" does not bind to a following group.
    if (i == index(UrlComponent::pathname) && !specialPaths) options = {};
    auto parts = detail::parsePattern(compiled->components[i], options, rule.encode);
    if (!parts) return fail("invalid " + std::string(rule.name) + " pattern '" + compiled->components[i] + "': " + parts.error());
    // Each automaton gets the parts and the delimiter its component was parsed with.
    compiled->automata.emplace_back(*parts, options.delimiter);
  }
  return UrlPattern(std::move(compiled));
}

bool UrlPattern::matches(std::string_view url) const {
  const auto components = detail::splitUrl(url);
  // Text that is no absolute address matches no pattern.
  if (!components) return false;
  for (std::size_t i = 0; i < kUrlComponentCount; ++i) {
    if (!compiled_->automata[i].matches((*components)[i])) return false;
  }
  return true;
}

const std::string& UrlPattern::pattern() const { return compiled_->source; }

const std::string& UrlPattern::component(UrlComponent which) const { return compiled_->components[index(which)]; }

bool UrlPattern::operator==(const UrlPattern& other) const {
  // The same Compiled block always compares equal; otherwise only component texts are compared and
  // source is ignored.
  return compiled_ == other.compiled_ || compiled_->components == other.compiled_->components;
}

}  // namespace trellis::acl
