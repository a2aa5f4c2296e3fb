/*
 * Validates a bridge request's command name and decodes its body into a JSON or raw-bytes payload.
 * decodePayload checks the size first and then chooses by content type. JSON bodies must pass a
 * nesting scan before they are parsed, and parse errors come back as text rather than exceptions.
 */
#include "trellis/bridge/request.hpp"

#include <cstdint>

#include "trellis/bridge/failure_texts.hpp"
#include "utf8.hpp"

namespace trellis::bridge {
namespace {

// The deepest nesting of arrays and objects in a JSON text, counted outside
// strings. Deep values are refused before parsing because copying, printing
// and comparing JSON values recurse once per level.
std::size_t jsonNestingDepth(std::string_view text) {
  std::size_t depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    // Brackets inside strings do not count. A backslash escapes exactly one following character,
    // so \" does not end the string.
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
      case '[':
      case '{':
        if (++depth > deepest) deepest = depth;
        break;
      case ']':
      case '}':
        // Extra closers cannot push depth below zero, so "]]" leaves depth at 0.
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return deepest;
}

std::expected<Payload, std::string> parseJsonPayload(std::string_view body) {
  if (jsonNestingDepth(body) > kMaxJsonDepth) return std::unexpected(std::string(texts::kJsonTooDeep));
  // With allow_exceptions false, malformed JSON yields a discarded value instead of throwing.
  Json value = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::unexpected(std::string(texts::kInvalidJson));
  return Payload(std::move(value));
}

Payload bytesPayload(std::string_view body) {
  const auto* first = reinterpret_cast<const std::uint8_t*>(body.data());
  return Payload(Bytes(first, first + body.size()));
}

}  // namespace

std::expected<void, std::string> checkCommandName(std::string_view command) {
  if (command.empty()) return std::unexpected(std::string(texts::kEmptyCommandName));
  if (command.size() > kMaxCommandNameBytes) return std::unexpected(std::string(texts::kCommandNameTooLong));
  if (!isValidUtf8(command)) return std::unexpected(std::string(texts::kCommandNameNotUtf8));
  return {};
}

std::expected<Payload, std::string> decodePayload(std::string_view contentType, std::string_view body) {
  if (body.size() > kMaxBodyBytes) return std::unexpected(std::string(texts::kBodyTooLarge));
  // The content type is compared byte for byte with the constants, with no normalisation.
  if (contentType == kJsonContentType) return parseJsonPayload(body);
  if (contentType == kBytesContentType) return bytesPayload(body);
  return std::unexpected(std::string(texts::kUnsupportedContentType));
}

}  // namespace trellis::bridge
