// The window facility: the calling window and the other windows of the shell.
#include "command_tables.hpp"
#include "failure_texts.hpp"
#include "trellis/window.hpp"

namespace trellis::facilities {
namespace {

void title(Invocation& invocation) {
  if (!invocation.window) {
    invocation.responder.reject(texts::kNoCallingWindow);
    return;
  }
  invocation.responder.resolve(Json(invocation.window->title()));
}

// The commands built so far; the rest of the facility's commands (listed in
// its permission manifest) answer "not found" until they are.
constexpr CommandEntry kCommands[] = {
    {"title", title},
};

}  // namespace

std::span<const CommandEntry> windowCommands() { return kCommands; }

}  // namespace trellis::facilities
