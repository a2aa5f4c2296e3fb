// Strict UTF-8 decoding of one code point at either end of a text.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace trellis::menu::utf8 {

struct Decoded {
  char32_t codePoint;
  std::size_t length;  // bytes taken
};

// Nothing when the text does not start with a well-formed sequence
// (overlong forms, surrogates and values past U+10FFFF are ill-formed).
std::optional<Decoded> decodeFirst(std::string_view text);

// The same for the sequence that ends the text.
std::optional<Decoded> decodeLast(std::string_view text);

}  // namespace trellis::menu::utf8
