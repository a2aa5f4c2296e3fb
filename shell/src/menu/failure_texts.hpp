// The menu's failure texts, each followed by the entry it names.
#pragma once

#include <string_view>

namespace trellis::menu::failure {

inline constexpr std::string_view kUnusableTitle =
    "menu title is not UTF-8 text without NUL characters; submenu at position ";
inline constexpr std::string_view kUnusableLabel =
    "menu label is not UTF-8 text without NUL characters; item ";

}  // namespace trellis::menu::failure
