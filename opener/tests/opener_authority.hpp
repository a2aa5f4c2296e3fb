// The permission authority that the application builds for the opener: its
// manifest and the default group granted to the window "main" for local pages.
#pragma once

#include <memory>

#include "opener/permissions.hpp"
#include "trellis/acl/authority.hpp"
#include "trellis/acl/capability.hpp"

namespace opener::testing {

inline std::shared_ptr<trellis::acl::PermissionAuthority> openerAuthority() {
  trellis::acl::ManifestMap manifests;
  manifests.emplace("opener", permissionManifest());
  trellis::acl::Capability capability;
  capability.identifier = "main-capability";
  capability.windows = {"main"};
  capability.permissions = {"opener:default"};
  auto table = trellis::acl::resolveGrants(capability, manifests);
  if (!table) return nullptr;
  return std::make_shared<trellis::acl::PermissionAuthority>(std::move(manifests), std::move(*table));
}

}  // namespace opener::testing
