/*
 * Works out the per-application data, config, cache and log folders for the current user.
 * currentUserFolders reads HOME and the XDG variables and passes them to userFolders. On macOS,
 * userFolders places data and config under Library/Application Support. On Linux it uses each XDG
 * variable or its home-relative default, with the identifier appended on both platforms.
 */
#include "trellis/paths.hpp"

#include <cstdlib>

namespace trellis {
namespace {

std::string join(std::string_view base, std::string_view child) {
  std::string out(base);
  // A slash is added only when needed: join("/home/a", "x") and join("/home/a/", "x") both give
  // "/home/a/x", and an empty base gives "/x".
  if (out.empty() || out.back() != '/') out += '/';
  out += child;
  return out;
}

// An XDG variable counts only when it holds an absolute path.
std::string xdgOr(const std::optional<std::string>& value, const std::string& home, std::string_view fallback) {
  // A relative or empty value falls back to the default, so XDG_CACHE_HOME=cache uses the
  // home-relative .cache instead.
  if (value && !value->empty() && value->front() == '/') return *value;
  return join(home, fallback);
}

std::optional<std::string> env(const char* name) {
  if (const char* value = std::getenv(name)) return std::string(value);
  return std::nullopt;
}

}  // namespace

UserFolders userFolders(Platform platform, const FolderEnvironment& env, std::string_view identifier) {
  if (platform == Platform::MacOS) {
    const std::string support = join(join(env.home, "Library/Application Support"), identifier);
    // On macOS the first three folders are the same Application Support path.
    return {support, support, support, join(join(env.home, "Library/Caches"), identifier),
            join(join(env.home, "Library/Logs"), identifier)};
  }
  const std::string data = join(xdgOr(env.xdgDataHome, env.home, ".local/share"), identifier);
  // The first two entries share the data path. Logs go under the state folder, for example
  // .local/state/<identifier>/logs.
  return {data, data, join(xdgOr(env.xdgConfigHome, env.home, ".config"), identifier),
          join(xdgOr(env.xdgCacheHome, env.home, ".cache"), identifier),
          join(join(xdgOr(env.xdgStateHome, env.home, ".local/state"), identifier), "logs")};
}

UserFolders currentUserFolders(std::string_view identifier) {
  // An unset HOME becomes "/", so the defaults land under paths such as "/.config".
  FolderEnvironment folders{env("HOME").value_or("/"), env("XDG_DATA_HOME"), env("XDG_CONFIG_HOME"),
                            env("XDG_CACHE_HOME"), env("XDG_STATE_HOME")};
#if defined(__APPLE__)
  return userFolders(Platform::MacOS, folders, identifier);
#else
  return userFolders(Platform::Linux, folders, identifier);
#endif
}

}  // namespace trellis
