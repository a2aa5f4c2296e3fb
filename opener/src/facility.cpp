// The opener facility: open_url (bounded by the manifest's URL scope),
// open_path and reveal_item_in_dir, as a table of commands.
#include <algorithm>
#include <span>

#include "arguments.hpp"
#include "failure_texts.hpp"
#include "opener_facility.hpp"
#include "scripts.hpp"
#include "trellis/acl/authority.hpp"
#include "trellis/runtime.hpp"
#include "url_scope.hpp"

namespace opener {
namespace {

constexpr std::string_view kFacilityName = "opener";

// A successful command resolves with JSON null, and a failure rejects with the Outcome's text.
void answer(trellis::Responder& responder, const Outcome& outcome) {
  if (outcome) {
    responder.resolve(trellis::Json(nullptr));
  } else {
    responder.reject(outcome.error());
  }
}

void openUrl(trellis::Invocation& invocation, SystemHandler& handler) {
  auto args = readOpenUrlArgs(invocation.payload);
  if (!args) return invocation.responder.reject(args.error());
  // The scope check needs the runtime's permission authority, so without it open_url is refused
  // before any scope is read. open_path and reveal never consult it.
  if (invocation.runtime == nullptr || !invocation.runtime->context().authority)
    return invocation.responder.reject(texts::kNoRuntime);
  // program borrows from args->with, which lives until this function returns.
  const std::optional<std::string_view> program =
      args->with ? std::optional<std::string_view>(*args->with) : std::nullopt;
  // Scopes come from this invocation's grants plus the facility's global scope. A matching deny in
  // any of them outweighs every allow.
  const auto scopes = scopesInForce(*invocation.runtime->context().authority, invocation.grants);
  if (!urlAllowed(scopes, args->url, program))
    return invocation.responder.reject(texts::notAllowedToOpenUrl(args->url, program));
  answer(invocation.responder, handler.openUrl(args->url, program));
}

void openPath(trellis::Invocation& invocation, SystemHandler& handler) {
  auto args = readOpenPathArgs(invocation.payload);
  if (!args) return invocation.responder.reject(args.error());
  const std::optional<std::string_view> program =
      args->with ? std::optional<std::string_view>(*args->with) : std::nullopt;
  answer(invocation.responder, handler.openPath(args->path, program));
}

void revealItemInDir(trellis::Invocation& invocation, SystemHandler& handler) {
  auto args = readRevealArgs(invocation.payload);
  if (!args) return invocation.responder.reject(args.error());
  // The answer comes from the main loop once the file manager has replied.
  handler.revealItems(std::move(args->paths), [responder = std::move(invocation.responder)](Outcome outcome) mutable {
    answer(responder, outcome);
  });
}

struct Command {
  std::string_view name;
  void (*run)(trellis::Invocation&, SystemHandler&);
};

// The names must equal the command strings exactly, since handle compares them with plain
// equality.
constexpr Command kCommands[] = {
    {kOpenPath, openPath},
    {kOpenUrl, openUrl},
    {kRevealItemInDir, revealItemInDir},
};

class OpenerFacility final : public trellis::Facility {
 public:
  OpenerFacility(Options options, std::unique_ptr<SystemHandler> handler)
      : options_(options), handler_(std::move(handler)) {}

  std::string_view name() const override { return kFacilityName; }

  bool handle(trellis::Invocation& invocation) override {
    const auto command = std::ranges::find(kCommands, std::string_view(invocation.command), &Command::name);
    // Returning false tells the caller this facility did not take the command.
    if (command == std::end(kCommands)) return false;
    command->run(invocation, *handler_);
    return true;
  }

  std::vector<trellis::PageScript> pageScripts() const override {
    // Without openLinks no script is installed at all.
    if (!options_.openLinks) return {};
    return {trellis::PageScript{.source = std::string(linkScript()), .mainFrameOnly = true}};
  }

 private:
  Options options_;
  std::unique_ptr<SystemHandler> handler_;
};

}  // namespace

std::unique_ptr<trellis::Facility> facility(Options options, std::unique_ptr<SystemHandler> handler) {
  return std::make_unique<OpenerFacility>(options, std::move(handler));
}

// The public entry point uses the platform handler. The overload above accepts any SystemHandler.
std::unique_ptr<trellis::Facility> facility(Options options) { return facility(options, makeSystemHandler()); }

}  // namespace opener
