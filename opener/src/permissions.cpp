/*
 * Builds the opener's permission manifest from its three command names and its default group. It
 * adds one extra scope-only rule that lists the URL patterns open_url may open by default.
 */
#include "opener/permissions.hpp"

#include <array>
#include <string_view>

namespace opener {

namespace {

using trellis::acl::ScopeItem;
using trellis::acl::textMap;

constexpr std::array<std::string_view, 3> kCommands{"open_path", "open_url", "reveal_item_in_dir"};
// The group grants open_url and reveal_item_in_dir but not open_path. Including allow-default-urls
// gives open_url its default scope along with it.
constexpr std::array<std::string_view, 3> kDefaultGroup{"allow-open-url", "allow-reveal-item-in-dir",
                                                        "allow-default-urls"};

// What open_url may open by default: mail, telephone and web addresses.
constexpr std::array<std::string_view, 4> kDefaultUrls{"mailto:*", "tel:*", "http://*", "https://*"};

trellis::acl::PermissionRule defaultUrlsRule() {
  trellis::acl::PermissionRule rule;
  rule.identifier = "allow-default-urls";
  std::vector<ScopeItem> items;
  // Each pattern becomes its own allow item {url: pattern}, so matching any one of them is enough.
  for (const auto url : kDefaultUrls) items.push_back(textMap({{"url", url}}));
  rule.scopeAllow = std::move(items);
  return rule;
}

}  // namespace

trellis::acl::FacilityManifest permissionManifest() {
  return trellis::acl::buildFacilityManifest({"opener", kCommands, kDefaultGroup}, {defaultUrlsRule()});
}

}  // namespace opener
