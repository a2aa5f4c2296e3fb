// The application context: everything the application hands to the shell at
// start-up, built once and read-only afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "trellis/settings.hpp"

namespace trellis {

namespace acl {
class PermissionAuthority;
}
namespace assets {
class AssetTable;
}

// Non-premultiplied RGBA pixels, rows top to bottom, kept in read-only data.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;
};

struct Context {
  AppSettings settings;
  PackageIdentity package;
  std::optional<std::vector<std::uint8_t>> appIcon;
  std::optional<Image> defaultWindowIcon;
  std::shared_ptr<acl::PermissionAuthority> authority;
  std::shared_ptr<const assets::AssetTable> assets;
  // The global page script, then the opener page script; absent when the
  // global page object is not exposed.
  std::optional<std::vector<std::string>> pageScripts;
};

}  // namespace trellis
