// Larkspan's own native commands: the command table with its one command, greet.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "trellis/bridge/invocation.hpp"

namespace larkspan {

// Handles "greet" (byte for byte); false for any other name.
trellis::CommandTable commandTable();

// "Hello, <name>! You've been greeted from C++!"
std::string greet(std::string_view name);

// The "name" argument of a greet call, read in place from the payload, or the
// detail text of why it cannot be read.
std::expected<std::string_view, std::string> greetNameArgument(const trellis::Payload& payload);

}  // namespace larkspan
