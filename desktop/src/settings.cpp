/*
 * Turns the build-time dashboard origin and version text into the shell's settings and package
 * identity. buildSettings appends "/dashboard" to the origin, parses the result and opens one
 * window there. buildPackageIdentity parses the version as a semantic version. Both pass the
 * parser's error text on unchanged in place of a value.
 */
#include "settings.hpp"

namespace larkspan {
namespace {

trellis::WindowSettings mainWindow(trellis::Url dashboard) {
  trellis::WindowSettings window;  // every field not set here keeps the shell default
  // The permission capability names this label, so a page in a window with any other label gets
  // none of the granted shell commands.
  window.label = "main";
  window.url = trellis::ExternalUrl{std::move(dashboard)};
  window.center = true;
  window.width = 1200;
  window.height = 820;
  window.minWidth = 920;
  window.minHeight = 600;
  window.title = std::string(kProductName);
  return window;
}

}  // namespace

std::expected<trellis::AppSettings, std::string> buildSettings(const SettingsInput& input) {
  auto dashboard = trellis::parseUrl(std::string(input.dashboardOrigin) + "/dashboard");
  if (!dashboard) return std::unexpected(dashboard.error());

  trellis::AppSettings settings;
  settings.productName = std::string(kProductName);
  settings.version = std::string(input.versionText);
  settings.identifier = std::string(kIdentifier);
  // This is the only window, and start-up code reads it as windows.front().
  settings.app.windows.push_back(mainWindow(std::move(*dashboard)));
  settings.app.withGlobalPageObject = true;
  settings.build.frontendDist.location = std::string("../src");
  settings.bundle.active = true;
  settings.bundle.icon = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                          "icons/icon.ico"};
  settings.bundle.macOS.minimumSystemVersion = "10.13";
  return settings;
}

std::expected<trellis::PackageIdentity, std::string> buildPackageIdentity(const SettingsInput& input) {
  auto version = trellis::parseSemVer(input.versionText);
  if (!version) return std::unexpected(version.error());
  return trellis::PackageIdentity{std::string(kProductName), std::move(*version), "you", "Trellis App",
                                  "larkspan-desktop"};
}

}  // namespace larkspan
