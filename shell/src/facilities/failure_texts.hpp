// Texts the shell's facilities send to pages when a command cannot answer.
#pragma once

#include <string_view>

namespace trellis::facilities::texts {

inline constexpr std::string_view kNoCallingWindow = "the calling window no longer exists";
inline constexpr std::string_view kNoRuntime = "the shell is not running";

}  // namespace trellis::facilities::texts
