// The eight URL-pattern components of an absolute address, and the
// percent-encoding both patterns and addresses get before they are compared.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "trellis/acl/url_pattern.hpp"

namespace trellis::acl::detail {

using UrlComponents = std::array<std::string, kUrlComponentCount>;

bool isSpecialScheme(std::string_view scheme);
std::string_view defaultPortOf(std::string_view scheme);  // "" when the scheme has none

// Which bytes a component writes as %XX (the URL standard's encode sets).
enum class EncodeSet { controls, userinfo, path, query, fragment };
std::string percentEncode(std::string_view text, EncodeSet set);

// Splits an absolute address: scheme and host lower-cased, the scheme's
// default port dropped, "." and ".." path segments resolved, "?" and "#"
// left off search and hash. Nothing when the text is no absolute address.
std::optional<UrlComponents> splitUrl(std::string_view url);

}  // namespace trellis::acl::detail
