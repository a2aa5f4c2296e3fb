// The arguments of the opener's commands, read from a call's payload. Each
// reader returns the arguments or the full text the call is rejected with.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "trellis/bridge/invocation.hpp"

namespace opener {

inline constexpr std::string_view kOpenUrl = "open_url";
inline constexpr std::string_view kOpenPath = "open_path";
inline constexpr std::string_view kRevealItemInDir = "reveal_item_in_dir";

struct OpenUrlArgs {
  std::string url;
  std::optional<std::string> with;  // a program name; absent means the default handler
};

struct OpenPathArgs {
  std::string path;
  std::optional<std::string> with;
};

struct RevealArgs {
  std::vector<std::string> paths;  // never empty
};

// {url: string, with?: string | null}
std::expected<OpenUrlArgs, std::string> readOpenUrlArgs(const trellis::Payload& payload);
// {path: string, with?: string | null}
std::expected<OpenPathArgs, std::string> readOpenPathArgs(const trellis::Payload& payload);
// {paths: string | string[]}
std::expected<RevealArgs, std::string> readRevealArgs(const trellis::Payload& payload);

}  // namespace opener
