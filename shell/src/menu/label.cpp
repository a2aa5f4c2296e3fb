/*
 * Handles menu label text: stripping "&" mnemonic markers for display, trimming Unicode white
 * space from both ends, forming "word app-name" labels, and checking that text is UTF-8 with no
 * NUL characters.
 */
#include "trellis/menu/label.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "utf8.hpp"

namespace trellis::menu {
namespace {

// Unicode's White_Space property.
constexpr std::array<char32_t, 25> kWhiteSpace = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};

bool isWhiteSpace(char32_t c) { return std::ranges::find(kWhiteSpace, c) != kWhiteSpace.end(); }

}  // namespace

// A single "&" is dropped and "&&" yields one "&". For example, "Cu&t" shows as "Cut" and "A && B"
// as "A & B". A lone "&" at the end is dropped.
std::string displayLabel(std::string_view storedLabel) {
  std::string shown;
  shown.reserve(storedLabel.size());
  for (std::size_t i = 0; i < storedLabel.size(); ++i) {
    if (storedLabel[i] != '&') {
      shown += storedLabel[i];
    } else if (i + 1 < storedLabel.size() && storedLabel[i + 1] == '&') {
      shown += '&';
      ++i;
    }
  }
  return shown;
}

std::string_view trimWhiteSpace(std::string_view text) {
  // Trimming stops at the first sequence that does not decode, so invalid bytes at either end are
  // kept.
  while (!text.empty()) {
    const auto first = utf8::decodeFirst(text);
    if (!first || !isWhiteSpace(first->codePoint)) break;
    text.remove_prefix(first->length);
  }
  while (!text.empty()) {
    const auto last = utf8::decodeLast(text);
    if (!last || !isWhiteSpace(last->codePoint)) break;
    text.remove_suffix(last->length);
  }
  return text;
}

std::string appNameLabel(std::string_view word, const std::optional<std::string>& appName) {
  if (!appName) return std::string(word);
  // For example, "Quit" with app name "Notes" gives "Quit Notes". An empty or all-white-space app
  // name trims back to "Quit".
  std::string label = std::string(word) + " " + *appName;
  return std::string(trimWhiteSpace(label));
}

bool isUsableLabelText(std::string_view text) {
  while (!text.empty()) {
    const auto next = utf8::decodeFirst(text);
    // Invalid UTF-8 and any embedded NUL both fail the check, and an empty text passes.
    if (!next || next->codePoint == 0) return false;
    text.remove_prefix(next->length);
  }
  return true;
}

}  // namespace trellis::menu
