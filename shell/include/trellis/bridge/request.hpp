// One bridge call as the transport delivers it, and its decoding into a
// command name and a payload.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "trellis/bridge/invocation.hpp"

namespace trellis::bridge {

inline constexpr std::string_view kJsonContentType = "application/json";
inline constexpr std::string_view kBytesContentType = "application/octet-stream";

// Bounds on what a page may send in one call.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{64} * 1024 * 1024;
inline constexpr std::size_t kMaxCommandNameBytes = 1024;
inline constexpr std::size_t kMaxJsonDepth = 512;

// Everything the transport read from one page call. The frame address and the
// main-frame flag come from the web engine, never from page script.
struct Request {
  std::string key;
  std::string command;
  std::string frameUrl;
  bool mainFrame = false;
  std::string contentType;
  std::string body;
};

// Checks the command name: not empty, valid UTF-8, at most kMaxCommandNameBytes.
std::expected<void, std::string> checkCommandName(std::string_view command);

// Turns the body into the payload its content type names: parsed JSON for
// "application/json" (any JSON value, not only objects), bytes for
// "application/octet-stream". The error is the text the page receives.
std::expected<Payload, std::string> decodePayload(std::string_view contentType, std::string_view body);

}  // namespace trellis::bridge
