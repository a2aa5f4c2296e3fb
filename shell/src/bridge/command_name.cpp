/*
 * Splits a command name into an application call, or into a facility call that names a facility
 * and a command.
 */
#include "trellis/bridge/command_name.hpp"

namespace trellis::bridge {

CallTarget splitCommandName(std::string_view name) {
  if (!isFacilityCommand(name)) return ApplicationCall{name};
  const std::string_view rest = name.substr(kFacilityPrefix.size());
  const auto firstBar = rest.find('|');
  if (firstBar == std::string_view::npos) return FacilityCall{rest, {}};
  const std::string_view afterBar = rest.substr(firstBar + 1);
  // Only the first two bar-separated parts are kept. After the prefix, "fs|read|x" gives facility
  // "fs" and command "read"; with no bar at all, the command is empty.
  return FacilityCall{rest.substr(0, firstBar), afterBar.substr(0, afterBar.find('|'))};
}

}  // namespace trellis::bridge
