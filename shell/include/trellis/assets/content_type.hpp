// Content types for local-scheme responses: a sniffer of leading bytes and
// the fixed extension table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace trellis::assets {

// The type named by the body's opening bytes: common binary formats, HTML,
// an XML declaration or a "#!" script. Nothing when no signature matches
// (the body is then plain text as far as sniffing can tell).
std::optional<std::string_view> sniffContentType(std::span<const std::uint8_t> body) noexcept;

// The type for the text after the last "." of `path` (or the whole path when
// it has no "."), compared exactly; "text/html" for anything unknown.
std::string_view contentTypeForExtension(std::string_view path) noexcept;

// Paths ending in ".svg" by extension; otherwise the sniffed type unless that
// is nothing or "text/plain", then by extension.
std::string_view responseContentType(std::string_view path, std::span<const std::uint8_t> body) noexcept;

}  // namespace trellis::assets
