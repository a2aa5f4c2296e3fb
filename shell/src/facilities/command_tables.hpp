// The command tables of the shell's facilities, one per facility.
#pragma once

#include <span>

#include "table_facility.hpp"

namespace trellis::facilities {

std::span<const CommandEntry> pathCommands();
std::span<const CommandEntry> eventCommands();
std::span<const CommandEntry> windowCommands();
std::span<const CommandEntry> webviewCommands();
std::span<const CommandEntry> appCommands();
std::span<const CommandEntry> resourcesCommands();
std::span<const CommandEntry> imageCommands();
std::span<const CommandEntry> menuCommands();
std::span<const CommandEntry> channelCommands();

}  // namespace trellis::facilities
