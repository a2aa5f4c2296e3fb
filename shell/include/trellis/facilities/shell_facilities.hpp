// The shell's own facilities: paths, events, windows, web views, the
// application, resources, images, menus and the bridge's channel facility.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "trellis/facility.hpp"

namespace trellis::facilities {

// The Trellis library's own version, answered by "plugin:app|trellis_version".
inline constexpr std::string_view kTrellisVersion = "0.1.0";

// Every shell facility, in the order the shell registers and initialises them.
std::vector<std::unique_ptr<Facility>> shellFacilities();

}  // namespace trellis::facilities
