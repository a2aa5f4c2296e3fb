#include "trellis/facilities/shell_facilities.hpp"

#include "command_tables.hpp"
#include "trellis/bridge/command_name.hpp"

namespace trellis::facilities {
namespace {

struct FacilityRow {
  std::string_view name;
  std::span<const CommandEntry> (*commands)();
};

// Facilities none of whose commands is built yet.
std::span<const CommandEntry> noCommands() { return {}; }

// Registration order: paths, events, windows, web views, the application,
// resources, images, menus, and last the bridge's channel facility.
constexpr FacilityRow kFacilities[] = {
    {"path", noCommands},
    {"event", noCommands},
    {"window", windowCommands},
    {"webview", noCommands},
    {"app", appCommands},
    {"resources", noCommands},
    {"image", noCommands},
    {"menu", noCommands},
    {bridge::kChannelFacility, channelCommands},
};

}  // namespace

std::vector<std::unique_ptr<Facility>> shellFacilities() {
  std::vector<std::unique_ptr<Facility>> facilities;
  facilities.reserve(std::size(kFacilities));
  for (const FacilityRow& row : kFacilities) {
    facilities.push_back(std::make_unique<TableFacility>(row.name, row.commands()));
  }
  return facilities;
}

}  // namespace trellis::facilities
