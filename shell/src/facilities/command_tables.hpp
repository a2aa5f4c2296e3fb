// The command tables of the shell's facilities that have built commands.
#pragma once

#include <span>

#include "table_facility.hpp"

namespace trellis::facilities {

std::span<const CommandEntry> windowCommands();
std::span<const CommandEntry> appCommands();
std::span<const CommandEntry> channelCommands();

}  // namespace trellis::facilities
