// The application's one capability, the main window's, and the permission
// authority start-up builds from it and the eleven facility manifests.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "trellis/acl/authority.hpp"
#include "trellis/acl/capability.hpp"

namespace larkspan {

// The main window (label "main"), local pages only, with the default groups
// of the shell's facilities and of the opener.
const trellis::acl::Capability& mainWindowCapability();

// The shell's ten manifests and the opener's.
trellis::acl::ManifestMap facilityManifests();

// The authority from the manifests and the resolved main-window capability;
// the error describes a permission the manifests do not define.
std::expected<std::shared_ptr<trellis::acl::PermissionAuthority>, std::string> tryBuildPermissionAuthority();

// As above; a resolution failure ends start-up with an abnormal-termination report.
std::shared_ptr<trellis::acl::PermissionAuthority> buildPermissionAuthority();

}  // namespace larkspan
