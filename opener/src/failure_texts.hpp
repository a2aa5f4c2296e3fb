// Every text the opener sends to a page when it does not do what was asked.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace opener::texts {

// "Not allowed to open url <url>", plus " with <program>" when one was named.
std::string notAllowedToOpenUrl(std::string_view url, std::optional<std::string_view> program);

// Details of invalid arguments, beyond the shell's own (trellis/bridge/arguments.hpp).
inline constexpr std::string_view kExpectedString = "a string";
inline constexpr std::string_view kExpectedPathOrPaths = "a string or a sequence of strings";
inline constexpr std::string_view kNoPaths = "expected at least one path";
inline constexpr std::string_view kEmptyText = "expected a non-empty string";
inline constexpr std::string_view kNulInText = "the text contains a NUL character";

// Launch failures: what was asked, then the system's reason.
std::string cannotOpenUrl(std::string_view url, std::string_view reason);
std::string cannotOpenPath(std::string_view path, std::string_view reason);
std::string cannotReveal(std::string_view path, std::string_view reason);
std::string noSuchProgram(std::string_view program);
inline constexpr std::string_view kNoSuchItem = "no such file or folder";

inline constexpr std::string_view kNoRuntime = "the shell is not running";

}  // namespace opener::texts
