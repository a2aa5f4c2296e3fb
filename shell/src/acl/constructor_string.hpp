// Splitting a URL-pattern constructor string ("https://*.example.com/*")
// into its component patterns, as the URL Pattern standard's constructor
// string parser does.
#pragma once

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "trellis/acl/url_pattern.hpp"

namespace trellis::acl::detail {

using ComponentStrings = std::array<std::optional<std::string>, kUrlComponentCount>;

// Whether a protocol pattern can match one of the special schemes (http,
// https, ws, wss, ftp, file); such patterns read their path with "/" segments.
bool protocolMatchesSpecialScheme(std::string_view protocolPattern);

// Components the string gives; the others stay empty for the caller to fill.
std::expected<ComponentStrings, std::string> splitConstructorString(std::string_view input);

}  // namespace trellis::acl::detail
