#include "utf8.hpp"

namespace trellis::menu::utf8 {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the sequence that this lead byte starts, 0 for a byte that cannot lead.
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The smallest code point that needs a sequence of this length.
char32_t smallestFor(std::size_t length) {
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  return kSmallest[length];
}

}  // namespace

std::optional<Decoded> decodeFirst(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = sequenceLength(lead);
  if (length == 0 || text.size() < length) return std::nullopt;
  if (length == 1) return Decoded{lead, 1};

  constexpr unsigned char kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t codePoint = lead & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!isContinuation(byte)) return std::nullopt;
    codePoint = (codePoint << 6) | (byte & 0x3F);
  }
  const bool overlong = codePoint < smallestFor(length);
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  if (overlong || surrogate || codePoint > 0x10FFFF) return std::nullopt;
  return Decoded{codePoint, length};
}

std::optional<Decoded> decodeLast(std::string_view text) {
  // Walk back over at most three continuation bytes to the lead byte.
  std::size_t start = text.size();
  for (std::size_t taken = 0; taken < 4 && start > 0; ++taken) {
    --start;
    if (!isContinuation(static_cast<unsigned char>(text[start]))) {
      const auto decoded = decodeFirst(text.substr(start));
      if (decoded && decoded->length == text.size() - start) return decoded;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace trellis::menu::utf8
