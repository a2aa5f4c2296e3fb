// The URL scope of open_url: which addresses (and with which program) the
// permission manifest lets a page open.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "trellis/acl/authority.hpp"
#include "trellis/acl/grants.hpp"
#include "trellis/acl/scope.hpp"

namespace opener {

// The facility key under which the manifest keeps the opener's global scope.
inline constexpr std::string_view kFacilityKey = "opener";

// Members of a URL scope item: {"url": glob, "program": true | "name"}.
inline constexpr std::string_view kUrlField = "url";
inline constexpr std::string_view kProgramField = "program";

// The scope lists in force for a call: the command scopes of its grants, in
// grant order, then the global scope of the opener. Holds the authority's
// lock while it reads and returns copies.
std::vector<trellis::acl::ScopeLists> scopesInForce(const trellis::acl::PermissionAuthority& authority,
                                                    std::span<const trellis::acl::CommandGrant> grants);

// True when an allow item admits `url` (with `program`, when one is given)
// and no deny item forbids it. The glob matches the whole address exactly as
// sent, case-sensitively; "*" spans "/" and ":".
bool urlAllowed(std::span<const trellis::acl::ScopeLists> scopes, std::string_view url,
                std::optional<std::string_view> program);

}  // namespace opener
