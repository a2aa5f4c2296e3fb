// Per-user folders named by the application identifier, for every platform
// the shell targets. Pure: the caller supplies home and environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trellis {

enum class Platform { Linux, MacOS };

struct UserFolders {
  std::string data;
  std::string localData;
  std::string config;
  std::string cache;
  std::string log;
};

// What the folders derive from: the home folder and, on Linux, the XDG
// variables (empty or relative values are ignored, as XDG requires).
struct FolderEnvironment {
  std::string home;
  std::optional<std::string> xdgDataHome = std::nullopt;
  std::optional<std::string> xdgConfigHome = std::nullopt;
  std::optional<std::string> xdgCacheHome = std::nullopt;
  std::optional<std::string> xdgStateHome = std::nullopt;
};

UserFolders userFolders(Platform platform, const FolderEnvironment& env, std::string_view identifier);

// The folders of the running process on this platform.
UserFolders currentUserFolders(std::string_view identifier);

}  // namespace trellis
