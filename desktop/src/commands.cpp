/*
 * Answers the page's greet command. The table's handler claims only the exact name "greet" and
 * reads the name argument in place from the payload. It then resolves with the greeting text, or
 * rejects with an invalid-arguments message that wraps the reason the argument could not be read.
 */
#include "commands.hpp"

#include "trellis/bridge/arguments.hpp"

namespace larkspan {
namespace {

constexpr std::string_view kGreetCommand = "greet";
constexpr std::string_view kNameKey = "name";
constexpr std::string_view kExpectedString = "a borrowed string";

}  // namespace

// The returned view points into the payload's own string, so it is valid only while the payload
// lives. The handler uses it within the same call.
std::expected<std::string_view, std::string> greetNameArgument(const trellis::Payload& payload) {
  auto member = trellis::bridge::argumentMember(payload, kGreetCommand, kNameKey);
  if (!member) return std::unexpected(std::move(member.error()));
  const trellis::Json& name = **member;
  if (!name.is_string()) return std::unexpected(trellis::bridge::invalidTypeDetail(name, kExpectedString));
  return std::string_view(name.get_ref<const std::string&>());
}

std::string greet(std::string_view name) {
  return "Hello, " + std::string(name) + "! You've been greeted from C++!";
}

trellis::CommandTable commandTable() {
  return [](trellis::Invocation& invocation) {
    if (invocation.command != kGreetCommand) return false;
    auto name = greetNameArgument(invocation.payload);
    if (!name) {
      invocation.responder.reject(trellis::bridge::invalidArgs(kNameKey, kGreetCommand, name.error()));
    } else {
      invocation.responder.resolve(trellis::Json(greet(*name)));
    }
    // True means the call was claimed and answered, whether it was resolved or rejected.
    return true;
  };
}

}  // namespace larkspan
