// Absolute web addresses, parsed once and kept with their parts.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace trellis {

struct Url {
  std::string text;    // the normalised whole address
  std::string scheme;  // lower case, without ":"
  std::string host;    // lower case; empty when the address has none
  std::optional<std::uint16_t> port;  // only when the address names one
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // The port in force: the named one, or the scheme's default (80, 443, ...).
  std::optional<std::uint16_t> effectivePort() const;
  // scheme "://" host [":" port], the port left out when it is the default;
  // "null" for data addresses and addresses without a host.
  std::string origin() const;

  bool operator==(const Url& other) const { return text == other.text; }
};

std::optional<std::uint16_t> defaultPort(std::string_view scheme);

// Parses an absolute address; the error describes why the text is not one.
std::expected<Url, std::string> parseUrl(std::string_view text);

}  // namespace trellis
