// The local origin: the shell's own scheme with the host localhost. Pages
// under it are local; the asset table answers its requests.
#pragma once

#include <string_view>

namespace trellis {

inline constexpr std::string_view kLocalScheme = "trellis";
inline constexpr std::string_view kLocalHost = "localhost";
inline constexpr std::string_view kLocalOrigin = "trellis://localhost";

}  // namespace trellis
