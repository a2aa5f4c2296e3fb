// The application facility: what pages may learn about the running application.
#include <string>

#include "command_tables.hpp"
#include "failure_texts.hpp"
#include "trellis/facilities/shell_facilities.hpp"
#include "trellis/runtime.hpp"

namespace trellis::facilities {
namespace {

// Answers with a text taken from the context, or rejects when no runtime is attached.
template <typename Read>
void answerFromContext(Invocation& invocation, Read read) {
  if (invocation.runtime == nullptr) {
    invocation.responder.reject(texts::kNoRuntime);
    return;
  }
  invocation.responder.resolve(Json(read(invocation.runtime->context())));
}

void name(Invocation& invocation) {
  answerFromContext(invocation, [](const Context& context) { return context.package.name; });
}
void version(Invocation& invocation) {
  answerFromContext(invocation, [](const Context& context) { return context.package.version.toString(); });
}
void identifier(Invocation& invocation) {
  answerFromContext(invocation, [](const Context& context) { return context.settings.identifier; });
}
void trellisVersion(Invocation& invocation) { invocation.responder.resolve(Json(std::string(kTrellisVersion))); }

// The commands built so far; the rest of the facility's commands (listed in
// its permission manifest) answer "not found" until they are.
constexpr CommandEntry kCommands[] = {
    {"identifier", identifier},
    {"name", name},
    {"trellis_version", trellisVersion},
    {"version", version},
};

}  // namespace

std::span<const CommandEntry> appCommands() { return kCommands; }

}  // namespace trellis::facilities
