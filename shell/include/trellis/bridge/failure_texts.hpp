// Every text the bridge sends to a page when it does not run a call, and its
// one diagnostic line. Pages see these byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace trellis::bridge::texts {

// "Command <name as sent> not allowed by ACL"
std::string notAllowed(std::string_view commandAsSent);
// "Command <command> not found": the command part for a facility call, the whole name otherwise.
std::string notFound(std::string_view command);

inline constexpr std::string_view kEmptyCommandName = "Invalid call: the command name is empty";
inline constexpr std::string_view kCommandNameNotUtf8 = "Invalid call: the command name is not valid UTF-8";
inline constexpr std::string_view kCommandNameTooLong = "Invalid call: the command name is longer than 1024 bytes";
inline constexpr std::string_view kUnsupportedContentType =
    "Invalid call: the payload must be application/json or application/octet-stream";
inline constexpr std::string_view kBodyTooLarge = "Invalid call: the payload is larger than 64 MiB";
inline constexpr std::string_view kInvalidJson = "Invalid call: the payload is not valid JSON";
inline constexpr std::string_view kJsonTooDeep = "Invalid call: the payload nests deeper than 512 levels";
inline constexpr std::string_view kCommandFailed = "Invalid call: the command failed inside the shell";

// The standard-error line for a call with the wrong bridge key. It names
// neither the expected key nor the one the call carried.
inline constexpr std::string_view kWrongKeyLine = "trellis: bridge: dropped a call with a wrong bridge key\n";

}  // namespace trellis::bridge::texts
