// UTF-8 checks and lossy decoding for request paths and HTML bodies.
#pragma once

#include <string>
#include <string_view>

namespace trellis::assets {

bool isValidUtf8(std::string_view bytes) noexcept;

// The bytes with every maximal ill-formed subsequence replaced by U+FFFD.
std::string toUtf8Lossy(std::string_view bytes);

// "%XX" with two hex digits becomes that byte; anything else is kept as is.
std::string percentDecode(std::string_view text);

}  // namespace trellis::assets
