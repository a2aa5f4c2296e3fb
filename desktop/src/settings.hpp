// Larkspan's settings and package identity, built from build-time data.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "trellis/settings.hpp"

namespace larkspan {

inline constexpr std::string_view kProductName = "Larkspan";
inline constexpr std::string_view kIdentifier = "com.larkspan.desktop";

struct SettingsInput {
  std::string_view dashboardOrigin;  // an HTTPS origin
  std::string_view versionText;      // "0.1.1"
};

// The whole settings record; the error is the address parser's description.
std::expected<trellis::AppSettings, std::string> buildSettings(const SettingsInput& input);

// The package identity; the error is the version parser's description.
std::expected<trellis::PackageIdentity, std::string> buildPackageIdentity(const SettingsInput& input);

}  // namespace larkspan
