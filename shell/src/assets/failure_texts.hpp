// Texts of the local scheme that reach pages or diagnostics, kept in one place.
#pragma once

#include <string_view>

namespace trellis::assets::texts {

// Body of the 500 response (and its error diagnostic), followed by the path.
inline constexpr std::string_view kAssetNotFound = "asset not found: ";
// Debug diagnostic before each fallback: "Asset `p` not found; fallback to q".
inline constexpr std::string_view kFallbackStart = "Asset `";
inline constexpr std::string_view kFallbackMiddle = "` not found; fallback to ";

}  // namespace trellis::assets::texts
