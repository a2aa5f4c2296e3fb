/*
 * Splits an absolute address into the eight URL-pattern components, canonicalised the way
 * url_pattern.cpp encodes pattern text so the two can be compared. splitUrl cleans the input,
 * reads the scheme, cuts off the hash and then the search, reads an authority when the scheme
 * needs one, and finally normalises the path. splitAuthority and canonicalPort fill username,
 * password, hostname and port. percentEncode and its encode sets are used by both sides.
 */
#include "url_components.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace trellis::acl::detail {

namespace {

struct SchemePort {
  std::string_view scheme;
  std::string_view port;
};
// "file" has an empty default port, and an unlisted scheme gets an empty one from defaultPortOf as
// well.
constexpr std::array<SchemePort, 6> kSpecialSchemes{{
    {"ftp", "21"}, {"file", ""}, {"http", "80"}, {"https", "443"}, {"ws", "80"}, {"wss", "443"},
}};

bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
char toLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), toLower);
  return out;
}

bool inEncodeSet(unsigned char b, EncodeSet set) {
  // Bytes below 0x20 and from 0x7F upward are encoded in every set, and the controls set encodes
  // only these; "%" is in no set, so existing escapes pass through unchanged.
  if (b < 0x20 || b >= 0x7F) return true;
  const auto among = [b](std::string_view chars) { return chars.find(static_cast<char>(b)) != std::string_view::npos; };
  switch (set) {
    case EncodeSet::controls: return false;
    case EncodeSet::fragment: return among(" \"<>`");
    case EncodeSet::query: return among(" \"#<>");
    case EncodeSet::path: return among(" \"#<>?`{}");
    case EncodeSet::userinfo: return among(" \"#<>?`{}/:;=@[\\]^|");
  }
  return false;
}

// The address without surrounding spaces and controls, and without any tab or
// newline inside, as browsers read what is typed or written in a page.
std::string cleaned(std::string_view url) {
  // Bytes up to 0x20, space included, are trimmed only at the ends; inner spaces stay and are
  // percent-encoded later.
  const auto isSpaceOrControl = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!url.empty() && isSpaceOrControl(url.front())) url.remove_prefix(1);
  while (!url.empty() && isSpaceOrControl(url.back())) url.remove_suffix(1);
  std::string out;
  out.reserve(url.size());
  for (const char c : url) {
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

std::optional<std::size_t> schemeLength(std::string_view url) {
  if (url.empty() || !isAsciiAlpha(url.front())) return std::nullopt;
  for (std::size_t i = 1; i < url.size(); ++i) {
    const char c = url[i];
    if (c == ':') return i;
    if (!isAsciiAlpha(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return std::nullopt;
}

// Comparison is case-insensitive, so "%2E" is a dot segment too.
bool isSingleDot(std::string_view segment) { return segment == "." || lowered(segment) == "%2e"; }
bool isDoubleDot(std::string_view segment) {
  const std::string s = lowered(segment);
  return s == ".." || s == ".%2e" || s == "%2e." || s == "%2e%2e";
}

// Expects a path starting with "/", since its first byte is dropped unchecked. "/a/b/../c" keeps
// a, then b, pops b on "..", adds c, and gives "/a/c".
std::string withoutDotSegments(std::string_view path) {
  std::vector<std::string_view> kept;
  std::string_view rest = path.substr(1);
  for (;;) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    const bool last = slash == std::string_view::npos;
    if (isDoubleDot(segment)) {
      if (!kept.empty()) kept.pop_back();
      // A trailing dot segment leaves an empty last segment, so "/a/b/.." gives "/a/" and "/a/.."
      // gives "/".
      if (last) kept.emplace_back();
    } else if (isSingleDot(segment)) {
      if (last) kept.emplace_back();
    } else {
      kept.push_back(segment);
    }
    if (last) break;
    rest.remove_prefix(slash + 1);
  }
  std::string out;
  for (const auto segment : kept) {
    out += '/';
    out += segment;
  }
  return out.empty() ? std::string("/") : out;
}

// Port text as the URL standard writes it: digits only, at most 65535, no
// leading zeros, and empty when it is the scheme's default.
std::optional<std::string> canonicalPort(std::string_view text, std::string_view scheme) {
  // Empty port text stays empty.
  if (text.empty()) return std::string();
  if (!std::ranges::all_of(text, isAsciiDigit)) return std::nullopt;
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars fails on overflow; re-printing drops leading zeros, so "0080" for http becomes
  // "80", which is the default and is returned empty.
  if (error != std::errc() || end != text.data() + text.size() || value > 65535) return std::nullopt;
  std::string port = std::to_string(value);
  return port == defaultPortOf(scheme) ? std::string() : port;
}

bool isValidHost(std::string_view host) {
  return std::ranges::none_of(host, [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b <= 0x20 || b == 0x7F || std::string_view("#%/<>?@\\^|").find(c) != std::string_view::npos;
  });
}

// Fills username, password, hostname and port from "user:pass@host:port".
bool splitAuthority(std::string_view authority, std::string_view scheme, UrlComponents& out) {
  // The last "@" ends the userinfo, so an "@" inside it stays in the username or password; the
  // first ":" in the userinfo splits the two.
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    const std::size_t colon = userinfo.find(':');
    out[static_cast<std::size_t>(UrlComponent::username)] = percentEncode(userinfo.substr(0, colon), EncodeSet::userinfo);
    if (colon != std::string_view::npos) {
      out[static_cast<std::size_t>(UrlComponent::password)] =
          percentEncode(userinfo.substr(colon + 1), EncodeSet::userinfo);
    }
    authority.remove_prefix(at + 1);
  }
  std::size_t hostEnd = authority.size();
  // A bracketed host runs through "]" and must be followed by the end or ":"; its contents skip
  // isValidHost.
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    hostEnd = close + 1;
    if (hostEnd < authority.size() && authority[hostEnd] != ':') return false;
  } else {
    hostEnd = std::min(authority.find(':'), authority.size());
  }
  const std::string_view host = authority.substr(0, hostEnd);
  const std::string_view portText = hostEnd < authority.size() ? authority.substr(hostEnd + 1) : std::string_view();
  const auto port = canonicalPort(portText, scheme);
  if (!port || (!host.starts_with('[') && !isValidHost(host))) return false;
  // Special schemes other than "file" need a host.
  if (host.empty() && isSpecialScheme(scheme) && scheme != "file") return false;
  out[static_cast<std::size_t>(UrlComponent::hostname)] = lowered(host);
  out[static_cast<std::size_t>(UrlComponent::port)] = *port;
  return true;
}

}  // namespace

bool isSpecialScheme(std::string_view scheme) {
  return std::ranges::any_of(kSpecialSchemes, [&](const SchemePort& s) { return s.scheme == scheme; });
}

std::string_view defaultPortOf(std::string_view scheme) {
  for (const auto& s : kSpecialSchemes) {
    if (s.scheme == scheme) return s.port;
  }
  return {};
}

// Uses upper-case hex, so a space becomes "%20".
std::string percentEncode(std::string_view text, EncodeSet set) {
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (!inEncodeSet(b, set)) {
      out.push_back(c);
      continue;
    }
    out.push_back('%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
  }
  return out;
}

std::optional<UrlComponents> splitUrl(std::string_view input) {
  const std::string url = cleaned(input);
  const auto schemeEnd = schemeLength(url);
  if (!schemeEnd) return std::nullopt;
  UrlComponents out;
  const std::string scheme = lowered(std::string_view(url).substr(0, *schemeEnd));
  out[static_cast<std::size_t>(UrlComponent::protocol)] = scheme;
  const bool special = isSpecialScheme(scheme);

  std::string rest = url.substr(*schemeEnd + 1);
  // The hash is cut before the search, so a "?" after "#" stays in the hash: "x:a#b?c" gives hash
  // "b?c".
  const std::size_t hashAt = rest.find('#');
  if (hashAt != std::string::npos) {
    out[static_cast<std::size_t>(UrlComponent::hash)] = percentEncode(std::string_view(rest).substr(hashAt + 1), EncodeSet::fragment);
    rest.resize(hashAt);
  }
  const std::size_t queryAt = rest.find('?');
  if (queryAt != std::string::npos) {
    out[static_cast<std::size_t>(UrlComponent::search)] = percentEncode(std::string_view(rest).substr(queryAt + 1), EncodeSet::query);
    rest.resize(queryAt);
  }
  // Special addresses treat "\" as "/" before the search.
  if (special) std::ranges::replace(rest, '\\', '/');

  std::string_view remaining = rest;
  // Special schemes other than "file" always have an authority after any number of slashes, even
  // none: "http:example.com" yields host "example.com". Other schemes need "//".
  const bool hasAuthority = remaining.starts_with("//") || (special && scheme != "file");
  if (hasAuthority) {
    if (special && scheme != "file") {
      while (remaining.starts_with('/')) remaining.remove_prefix(1);
    } else {
      remaining.remove_prefix(2);
    }
    const std::size_t authorityEnd = std::min(remaining.find('/'), remaining.size());
    // The authority ends at the first "/" or the end; a bad authority means the text is not split
    // at all.
    if (!splitAuthority(remaining.substr(0, authorityEnd), scheme, out)) return std::nullopt;
    remaining.remove_prefix(authorityEnd);
  }
  std::string& pathname = out[static_cast<std::size_t>(UrlComponent::pathname)];
  if (remaining.starts_with('/') || (special && remaining.empty())) {
    pathname = percentEncode(withoutDotSegments(remaining.empty() ? std::string_view("/") : remaining), EncodeSet::path);
  } else {
    pathname = percentEncode(remaining, EncodeSet::controls);
  }
  return out;
}

}  // namespace trellis::acl::detail
