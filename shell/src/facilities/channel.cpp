// The bridge's channel facility: pages fetch data that a command streamed to
// them through a channel. No command opens a channel yet, so every id is
// unknown and fetch answers null.
#include "command_tables.hpp"

namespace trellis::facilities {
namespace {

void fetch(Invocation& invocation) { invocation.responder.resolve(Json(nullptr)); }

constexpr CommandEntry kCommands[] = {
    {"fetch", fetch},
};

}  // namespace

std::span<const CommandEntry> channelCommands() { return kCommands; }

}  // namespace trellis::facilities
