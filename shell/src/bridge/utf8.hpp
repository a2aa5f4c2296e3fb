// UTF-8 validation for texts that pages send.
#pragma once

#include <string_view>

namespace trellis::bridge {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view text);

}  // namespace trellis::bridge
