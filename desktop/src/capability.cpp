/*
 * Builds the permission authority for the main window. A single static capability names window
 * "main", grants core:default and opener:default to local content only, and is resolved against
 * the shell's manifests plus the opener's. tryBuildPermissionAuthority returns any resolution
 * error as text, and buildPermissionAuthority turns that error into a panic.
 */
#include "capability.hpp"

#include "opener/permissions.hpp"
#include "trellis/acl/shell_manifests.hpp"
#include "trellis/report.hpp"

namespace larkspan {

const trellis::acl::Capability& mainWindowCapability() {
  static const trellis::acl::Capability capability{
      .identifier = "main-capability",
      .windows = {"main"},
      .webviews = {},
      .permissions = {"core:default", "opener:default"},
      .local = true,
      .remoteUrls = {},
      .platforms = std::nullopt,
  };
  return capability;
}

trellis::acl::ManifestMap facilityManifests() {
  trellis::acl::ManifestMap manifests = trellis::acl::shellManifests();
  manifests.emplace("opener", opener::permissionManifest());
  return manifests;
}

std::expected<std::shared_ptr<trellis::acl::PermissionAuthority>, std::string> tryBuildPermissionAuthority() {
  auto manifests = facilityManifests();
  // The grants are resolved from the manifests before the manifests are moved into the authority.
  // A failure surfaces only its message.
  auto table = trellis::acl::resolveGrants(mainWindowCapability(), manifests);
  if (!table) return std::unexpected(table.error().message);
  return std::make_shared<trellis::acl::PermissionAuthority>(std::move(manifests), std::move(*table));
}

std::shared_ptr<trellis::acl::PermissionAuthority> buildPermissionAuthority() {
  auto authority = tryBuildPermissionAuthority();
  if (!authority) trellis::panic(trellis::unwrapFailure(authority.error()));
  return std::move(*authority);
}

}  // namespace larkspan
