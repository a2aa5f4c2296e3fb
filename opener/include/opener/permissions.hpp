// The opener's permission manifest: an allow- and a deny-permission for each
// of its commands, the scope-only "allow-default-urls", and its default group.
#pragma once

#include "trellis/acl/manifest.hpp"

namespace opener {

trellis::acl::FacilityManifest permissionManifest();

}  // namespace opener
