/*
 * Checks, repairs and percent-decodes byte strings as UTF-8. shapeOf maps a lead byte to the
 * length and second-byte range of a well-formed sequence. measureSequence then walks the following
 * bytes against that shape and returns either a positive length or a negated count of bytes to
 * discard. isValidUtf8 stops at the first negative result and skips ASCII eight bytes at a time,
 * while toUtf8Lossy copies good sequences and writes one replacement character per bad subpart.
 * percentDecode is separate and does not check whether its output is valid UTF-8.
 */
#include "utf8.hpp"

#include <cstdint>
#include <cstring>
#include <optional>

namespace trellis::assets {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The shape of a well-formed sequence by its lead byte (Unicode table 3-7):
// its length and the allowed range of the second byte.
struct SequenceShape {
  std::size_t length;
  unsigned char secondLow;
  unsigned char secondHigh;
};

// Lead bytes 0x80–0xC1 and 0xF5–0xFF fall through to nullopt. The narrow second-byte ranges for
// 0xE0, 0xED, 0xF0 and 0xF4 are what reject overlong forms, surrogates and values past U+10FFFF.
// 0xED must be tested before the 0xE1–0xEF range that also contains it.
std::optional<SequenceShape> shapeOf(unsigned char lead) {
  if (lead < 0x80) return SequenceShape{1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return SequenceShape{2, 0x80, 0xBF};
  if (lead == 0xE0) return SequenceShape{3, 0xA0, 0xBF};
  if (lead == 0xED) return SequenceShape{3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return SequenceShape{3, 0x80, 0xBF};
  if (lead == 0xF0) return SequenceShape{4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return SequenceShape{4, 0x80, 0xBF};
  if (lead == 0xF4) return SequenceShape{4, 0x80, 0x8F};
  return std::nullopt;
}

// The number of bytes from `at` that form one well-formed sequence, or the
// negated length of the maximal ill-formed subpart there (at least 1).
long measureSequence(std::string_view bytes, std::size_t at) {
  // Callers must pass at < bytes.size(); both loops below guarantee this.
  const auto shape = shapeOf(static_cast<unsigned char>(bytes[at]));
  if (!shape) return -1;
  for (std::size_t i = 1; i < shape->length; ++i) {
    // A sequence cut off by the end of input counts only the bytes present. For example, E2 82 at
    // the end gives -2, so the lossy decoder replaces both bytes with one U+FFFD.
    if (at + i >= bytes.size()) return -static_cast<long>(i);
    const auto c = static_cast<unsigned char>(bytes[at + i]);
    const unsigned char low = i == 1 ? shape->secondLow : 0x80;
    const unsigned char high = i == 1 ? shape->secondHigh : 0xBF;
    // The first out-of-range byte is not consumed. E2 41 gives -1, which leaves 0x41 to be read as
    // its own character.
    if (c < low || c > high) return -static_cast<long>(i);
  }
  return static_cast<long>(shape->length);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) noexcept {
  for (std::size_t at = 0; at < bytes.size();) {
    // Runs of ASCII, the common case, are checked eight bytes at a time.
    if (at + sizeof(std::uint64_t) <= bytes.size()) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + at, sizeof word);
      // The mask keeps each byte's top bit, so zero means all eight bytes are ASCII. memcpy avoids
      // an unaligned read.
      if ((word & 0x8080808080808080ull) == 0) {
        at += sizeof word;
        continue;
      }
    }
    // Reached when the word had a high bit set or fewer than eight bytes remain.
    if (static_cast<unsigned char>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    const long length = measureSequence(bytes, at);
    if (length < 0) return false;
    at += static_cast<std::size_t>(length);
  }
  return true;
}

std::string toUtf8Lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const long length = measureSequence(bytes, at);
    if (length > 0) {
      out.append(bytes.substr(at, static_cast<std::size_t>(length)));
      at += static_cast<std::size_t>(length);
    } else {
      // measureSequence never returns 0, since a failure has magnitude at least 1, so this loop
      // always advances.
      out.append(kReplacementCharacter);
      at += static_cast<std::size_t>(-length);
    }
  }
  return out;
}

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    // at + 2 < size requires both digits to lie inside the text, so "%4" at the end or "%zz" is
    // copied literally. The decoded byte is not rescanned, so "%2541" yields "%41".
    if (text[at] == '%' && at + 2 < text.size()) {
      const int high = hexValue(text[at + 1]);
      const int low = hexValue(text[at + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        at += 2;
        continue;
      }
    }
    out.push_back(text[at]);
  }
  return out;
}

}  // namespace trellis::assets
