// The manifests of the shell's own facilities: "core" (whose default group
// gathers the others' default groups) and "core:app" ... "core:window".
#pragma once

#include <span>

#include "trellis/acl/manifest.hpp"

namespace trellis::acl {

// The ten facility tables, sorted by key.
std::span<const FacilityTable> shellFacilityTables();

// The ten "core*" manifests built from those tables.
std::map<std::string, FacilityManifest, std::less<>> shellManifests();

}  // namespace trellis::acl
