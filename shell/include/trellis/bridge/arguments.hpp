// Reading a command's arguments from a call's payload, and the texts a call
// is rejected with when they cannot be read. Every facility and application
// command uses these, so argument errors read the same everywhere.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "trellis/bridge/invocation.hpp"

namespace trellis::bridge {

// "invalid args `<key>` for command `<command>`: <detail>"
std::string invalidArgs(std::string_view key, std::string_view command, std::string_view detail);

// Details of invalid arguments.
std::string missingKeyDetail(std::string_view command, std::string_view key);
std::string bytesPayloadDetail(std::string_view command, std::string_view key);
// "invalid type: <kind of found>, expected <expected>"
std::string invalidTypeDetail(const Json& found, std::string_view expected);

// How argument errors name a JSON value: "null", "boolean `true`",
// "integer `42`", "floating point `1.5`", "sequence", "map", "string".
std::string jsonKindText(const Json& value);

// The member `key` of the call's argument object, or the detail of why there
// is none: a bytes payload, or no such member (which includes a payload that
// is not an object).
std::expected<const Json*, std::string> argumentMember(const Payload& payload, std::string_view command,
                                                       std::string_view key);

}  // namespace trellis::bridge
