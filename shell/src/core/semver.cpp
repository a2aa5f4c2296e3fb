/*
 * Parses and prints semantic version strings. parseSemVer splits the text at the first '+' and
 * then at the first '-' before it. It reads exactly three dot-separated numbers from the core with
 * parseNumber and passes the pre-release and build parts to parseIdentifiers. Failures return a
 * message, usually with a position in the original text. toString writes the parts back, adding
 * the '-' and '+' sections only when they are non-empty.
 */
#include "trellis/semver.hpp"

#include <charconv>
#include <limits>

namespace trellis {
namespace {

bool isAlnumOrHyphen(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool isDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string describeAt(std::string_view what, std::string_view text, std::size_t pos) {
  return std::string(what) + " at position " + std::to_string(pos) + " of \"" + std::string(text) + "\"";
}

// A numeric core part: digits, no leading zero, fits in 64 bits.
std::expected<std::uint64_t, std::string> parseNumber(std::string_view part, std::string_view name,
                                                      std::string_view text, std::size_t pos) {
  if (part.empty()) return std::unexpected(describeAt("empty " + std::string(name) + " version number", text, pos));
  if (!isDigits(part))
    return std::unexpected(describeAt("unexpected character in " + std::string(name) + " version number", text, pos));
  // A lone "0" is allowed, but "01" is refused.
  if (part.size() > 1 && part[0] == '0')
    return std::unexpected(describeAt("invalid leading zero in " + std::string(name) + " version number", text, pos));
  std::uint64_t value = 0;
  // from_chars reports overflow as an error, so "18446744073709551616", one past the 64-bit
  // maximum, is refused here.
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc{} || end != part.data() + part.size())
    return std::unexpected(describeAt("value of " + std::string(name) + " version number exceeds u64::MAX", text, pos));
  return value;
}

// Dot-separated identifiers; numeric pre-release identifiers may not have leading zeros.
std::expected<std::vector<std::string>, std::string> parseIdentifiers(std::string_view part, bool preRelease,
                                                                      std::string_view text, std::size_t pos) {
  std::vector<std::string> ids;
  const std::string_view kind = preRelease ? "pre-release" : "build metadata";
  std::size_t start = 0;
  while (true) {
    std::size_t dot = part.find('.', start);
    // Empty segments, as in "a..b" or a trailing dot, are refused with the position of the empty
    // part.
    std::string_view id = part.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (id.empty()) return std::unexpected(describeAt("empty identifier segment in " + std::string(kind), text, pos + start));
    for (std::size_t i = 0; i < id.size(); ++i)
      if (!isAlnumOrHyphen(id[i]))
        return std::unexpected(describeAt("unexpected character in " + std::string(kind) + " identifier", text, pos + start + i));
    // Numeric pre-release parts may not start with zero, as in "01". Build metadata may, and mixed
    // parts such as "0a" are allowed in both.
    if (preRelease && isDigits(id) && id.size() > 1 && id[0] == '0')
      return std::unexpected(describeAt("invalid leading zero in pre-release identifier", text, pos + start));
    ids.emplace_back(id);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return ids;
}

}  // namespace

std::string SemVer::toString() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  // Writes the lead character and then the identifiers separated by dots, or nothing at all when
  // the list is empty.
  auto join = [&out](char lead, const std::vector<std::string>& ids) {
    if (ids.empty()) return;
    out += lead;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (i) out += '.';
      out += ids[i];
    }
  };
  join('-', pre);
  join('+', build);
  return out;
}

std::expected<SemVer, std::string> parseSemVer(std::string_view text) {
  if (text.empty()) return std::unexpected(std::string("empty string, expected a semver version"));
  const std::size_t plus = text.find('+');
  // A '-' after the '+' belongs to the build metadata, so "1.0.0+b-1" has no pre-release. With no
  // '+', substr keeps the whole text.
  const std::string_view beforeBuild = text.substr(0, plus);
  // The first '-' ends the core and later hyphens stay in the pre-release, so "1.0.0-rc-1" gives
  // pre-release "rc-1".
  const std::size_t dash = beforeBuild.find('-');
  const std::string_view core = beforeBuild.substr(0, dash);

  SemVer version;
  static constexpr std::string_view kNames[] = {"major", "minor", "patch"};
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    std::size_t dot = core.find('.', start);
    const bool last = i == 2;
    if (last && dot != std::string_view::npos)
      return std::unexpected(describeAt("unexpected character '.' after patch version number", text, dot));
    // Too few parts, as in "1.2", report the end of the core as the position.
    if (!last && dot == std::string_view::npos)
      return std::unexpected(describeAt("unexpected end of input while parsing " + std::string(kNames[i + 1]) +
                                            " version number",
                                        text, core.size()));
    std::string_view part = core.substr(start, last ? std::string_view::npos : dot - start);
    // The core starts at offset 0 of text, so positions inside the core are also positions in the
    // original string.
    auto value = parseNumber(part, kNames[i], text, start);
    if (!value) return std::unexpected(value.error());
    *fields[i] = *value;
    // Moves past the dot. After the patch number, start is not used again.
    start = dot + 1;
  }
  if (dash != std::string_view::npos) {
    // Each part's offset within text is passed along, so identifier errors point into the original
    // string.
    auto ids = parseIdentifiers(beforeBuild.substr(dash + 1), true, text, dash + 1);
    if (!ids) return std::unexpected(ids.error());
    version.pre = std::move(*ids);
  }
  if (plus != std::string_view::npos) {
    auto ids = parseIdentifiers(text.substr(plus + 1), false, text, plus + 1);
    if (!ids) return std::unexpected(ids.error());
    version.build = std::move(*ids);
  }
  return version;
}

}  // namespace trellis
