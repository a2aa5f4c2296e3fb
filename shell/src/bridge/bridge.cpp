/*
 * Receives each call a page makes over the bridge and routes it to a facility or to the
 * application's command handler. handle wraps decide so that no exception escapes. decide checks
 * in turn the launch key, the command name, the caller's origin and permissions, and the body,
 * rejecting through the responder at the first failure. After that, the request's pieces move into
 * an Invocation, and dispatch splits the command name and hands the call to the named facility or
 * to setup_.commands. When neither handles it, dispatch rejects with a not-found text.
 */
#include "trellis/bridge/bridge.hpp"

#include <cstdio>
#include <exception>
#include <optional>
#include <variant>

#include "trellis/acl/authority.hpp"
#include "trellis/bridge/command_name.hpp"
#include "trellis/bridge/failure_texts.hpp"
#include "trellis/bridge/origin.hpp"
#include "trellis/runtime.hpp"
#include "trellis/window.hpp"

namespace trellis::bridge {
namespace {

// grants is empty when the authority refused the call or when there is no authority.
// hasApplicationManifest stays false without an authority.
struct Verdict {
  std::optional<std::vector<acl::CommandGrant>> grants;
  bool hasApplicationManifest = false;
};

// Asks the authority under its lock, reading the window's label under the
// window's lock; both are released (window first) before anything runs.
Verdict askAuthority(const acl::PermissionAuthority* authority, const Window* window,
                     std::string_view command, std::string_view webviewLabel, const acl::CallOrigin& origin) {
  Verdict verdict;
  if (authority == nullptr) return verdict;
  auto authorityLock = authority->lock();
  {
    // Gives the label reference something to bind to when there is no window, so the check runs
    // with an empty window label.
    static const std::string kNoWindow;
    std::unique_lock<std::mutex> windowLock;
    if (window != nullptr) windowLock = window->lock();
    const std::string& label = window != nullptr ? window->labelLocked() : kNoWindow;
    verdict.grants = authority->checkCall(command, label, webviewLabel, origin);
  }
  // Still read under the authority lock, which is released only when the function returns.
  verdict.hasApplicationManifest = authority->hasApplicationManifest();
  return verdict;
}

// The channel fetch command is never governed; application commands from
// local pages are not governed while no application manifest exists.
bool manifestGoverns(std::string_view command, const acl::CallOrigin& origin, bool hasApplicationManifest) {
  if (command == kChannelFetchCommand) return false;
  const bool local = std::holds_alternative<acl::LocalOrigin>(origin);
  // Facility commands are always governed. For example, an application command from a remote page
  // is governed even with no manifest, so it needs grants.
  return isFacilityCommand(command) || !local || hasApplicationManifest;
}

void reportFailure(const char* what) {
  std::fprintf(stderr, "trellis: bridge: a command failed: %s\n", what);
}

}  // namespace

Bridge::Bridge(Runtime& runtime, BridgeSetup setup) : runtime_(runtime), setup_(std::move(setup)) {
  for (Facility* facility : setup_.facilities) {
    // Null entries are skipped. When two facilities share a name, emplace keeps the first one.
    if (facility != nullptr) facilitiesByName_.emplace(std::string(facility->name()), facility);
  }
}

void Bridge::handle(Request request, std::shared_ptr<Window> window, std::string webviewLabel,
                    Responder responder) noexcept {
  // handle is noexcept, so an escaping exception would terminate the program. Here any exception
  // is only written to stderr, and no reply is sent from this handler.
  try {
    decide(request, window, webviewLabel, responder);
  } catch (const std::exception& error) {
    reportFailure(error.what());
  } catch (...) {
    reportFailure("unknown error");
  }
}

void Bridge::decide(Request& request, std::shared_ptr<Window>& window, std::string& webviewLabel,
                    Responder& responder) {
  // The key is checked before anything else, so a caller without it gets no reply at all, not even
  // a rejection text.
  if (!setup_.key.matches(request.key)) {
    std::fputs(texts::kWrongKeyLine.data(), stderr);
    return;  // the responder goes unanswered and releases what it holds
  }
  if (auto named = checkCommandName(request.command); !named) {
    responder.reject(named.error());
    return;
  }
  // Origin and grants are settled before the body is decoded, so a refused call never has its body
  // parsed.
  const acl::CallOrigin origin = classifyOrigin(request.frameUrl, setup_.baseAddress, runtime_);
  Verdict verdict = askAuthority(setup_.authority.get(), window.get(), request.command, webviewLabel, origin);
  // A call the manifest does not govern goes ahead even without grants, and then receives an empty
  // grant list.
  if (manifestGoverns(request.command, origin, verdict.hasApplicationManifest) && !verdict.grants) {
    responder.reject(texts::notAllowed(request.command));
    return;
  }
  auto payload = decodePayload(request.contentType, request.body);
  if (!payload) {
    responder.reject(payload.error());
    return;
  }
  // The window, label and responder are moved into the invocation, so the parameters are empty
  // afterwards. command is filled in by dispatch.
  Invocation invocation{
      .command = {},
      .payload = std::move(*payload),
      .grants = std::move(verdict.grants).value_or(std::vector<acl::CommandGrant>{}),
      .window = std::move(window),
      .webviewLabel = std::move(webviewLabel),
      .runtime = &runtime_,
      .responder = std::move(responder),
  };
  dispatch(invocation, request.command);
}

void Bridge::dispatch(Invocation& invocation, std::string_view commandAsSent) {
  const CallTarget target = splitCommandName(commandAsSent);
  std::string_view notFoundName;
  bool handled = false;
  // Exceptions from the lookup or the handler are logged, and the responder gets a generic failure
  // text so the page still receives an answer.
  try {
    if (const auto* call = std::get_if<FacilityCall>(&target)) {
      // For a facility call, the not-found text names only the command segment after the facility,
      // not the full name as sent.
      notFoundName = call->command;
      invocation.command = std::string(call->command);
      Facility* facility = findFacility(call->facility);
      // An unknown facility and a handler that returns false both lead to the not-found rejection.
      handled = facility != nullptr && facility->handle(invocation);
    } else {
      notFoundName = commandAsSent;
      invocation.command = std::string(commandAsSent);
      // With no application handler set, every application command is reported as not found.
      handled = setup_.commands && setup_.commands(invocation);
    }
  } catch (const std::exception& error) {
    reportFailure(error.what());
    invocation.responder.reject(texts::kCommandFailed);
    return;
  }
  if (!handled) invocation.responder.reject(texts::notFound(notFoundName));
}

Facility* Bridge::findFacility(std::string_view name) const {
  const auto found = facilitiesByName_.find(name);
  return found == facilitiesByName_.end() ? nullptr : found->second;
}

}  // namespace trellis::bridge
