#include "utf8.hpp"

#include <cstddef>
#include <cstdint>

namespace trellis::bridge {
namespace {

bool isContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length of the sequence that `lead` starts, with the bounds its second
// byte must keep (they exclude overlong forms, surrogates and values past U+10FFFF);
// 0 for a byte that cannot start one.
struct SequenceShape {
  std::size_t length;
  std::uint8_t secondMin;
  std::uint8_t secondMax;
};

SequenceShape shapeOf(std::uint8_t lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto shape = shapeOf(static_cast<std::uint8_t>(text[i]));
    if (shape.length == 0 || text.size() - i < shape.length) return false;
    if (shape.length > 1) {
      const auto second = static_cast<std::uint8_t>(text[i + 1]);
      if (second < shape.secondMin || second > shape.secondMax) return false;
      for (std::size_t k = 2; k < shape.length; ++k) {
        if (!isContinuation(static_cast<std::uint8_t>(text[i + k]))) return false;
      }
    }
    i += shape.length;
  }
  return true;
}

}  // namespace trellis::bridge
