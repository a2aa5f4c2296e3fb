// Reading UTF-8 one code point at a time. A byte that does not start a valid
// sequence counts as one character of its own, so any text can be walked.
#pragma once

#include <cstddef>
#include <string_view>

namespace trellis::acl::detail {

struct CodePoint {
  char32_t value;
  std::size_t length;  // bytes taken from the text
};

inline CodePoint decodeAt(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 1;
  char32_t value = lead;
  if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
  } else if (lead >= 0xE0) {
    length = 3;
    value = lead & 0x0Fu;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else {
    return {lead, 1};
  }
  if (pos + length > text.size()) return {lead, 1};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0u) != 0x80u) return {lead, 1};
    value = (value << 6) | (next & 0x3Fu);
  }
  return {value, length};
}

}  // namespace trellis::acl::detail
