/*
 * Checks what the settings builder produces for a fixed address and version: the main window
 * record, that unset fields equal a default record, the shell defaults themselves, the application
 * groups, the package identity and the errors of bad input. These are plain function tests with no
 * windows or event loop.
 */
#include <gtest/gtest.h>

#include "settings.hpp"

namespace {

// Shared input: the main window's address is this address plus "/dashboard", and the version
// parses to 0.1.1.
const larkspan::SettingsInput kInput{"https://app.larkspan.com", "0.1.1"};

TEST(Settings, TheMainWindowRecord) {
  auto settings = larkspan::buildSettings(kInput);
  ASSERT_TRUE(settings.has_value()) << settings.error();
  ASSERT_EQ(settings->app.windows.size(), 1u);
  const trellis::WindowSettings& main = settings->app.windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_TRUE(main.create);
  // Checking the alternative first makes a wrong URL kind fail the test instead of throwing from
  // std::get.
  ASSERT_TRUE(std::holds_alternative<trellis::ExternalUrl>(main.url));
  EXPECT_EQ(std::get<trellis::ExternalUrl>(main.url).url.text, "https://app.larkspan.com/dashboard");
  EXPECT_EQ(main.title, "Larkspan");
  EXPECT_TRUE(main.center);
  EXPECT_EQ(main.width, 1200);
  EXPECT_EQ(main.height, 820);
  EXPECT_EQ(main.minWidth, 920);
  EXPECT_EQ(main.minHeight, 600);
  // These optional limits and position must stay unset, leaving them to the shell.
  EXPECT_FALSE(main.maxWidth);
  EXPECT_FALSE(main.maxHeight);
  EXPECT_FALSE(main.x);
  EXPECT_FALSE(main.y);
}

// Every field the application does not set keeps the shell default: compare
// the record with a default record into which only the chosen fields are copied.
TEST(Settings, UnsetFieldsKeepTheShellDefaults) {
  auto settings = larkspan::buildSettings(kInput);
  ASSERT_TRUE(settings);
  const trellis::WindowSettings& main = settings->app.windows.front();
  // A default record with only the chosen fields copied in; every other field of main must equal
  // its counterpart here.
  trellis::WindowSettings expected;
  expected.url = main.url;
  expected.center = true;
  expected.width = 1200;
  expected.height = 820;
  expected.minWidth = 920;
  expected.minHeight = 600;
  expected.title = "Larkspan";
  EXPECT_EQ(main.label, expected.label);
  EXPECT_EQ(main.dragDropEnabled, expected.dragDropEnabled);
  EXPECT_EQ(main.resizable, expected.resizable);
  EXPECT_EQ(main.maximizable, expected.maximizable);
  EXPECT_EQ(main.minimizable, expected.minimizable);
  EXPECT_EQ(main.closable, expected.closable);
  EXPECT_EQ(main.fullscreen, expected.fullscreen);
  EXPECT_EQ(main.focus, expected.focus);
  EXPECT_EQ(main.visible, expected.visible);
  EXPECT_EQ(main.decorations, expected.decorations);
  EXPECT_EQ(main.shadow, expected.shadow);
  EXPECT_EQ(main.incognito, expected.incognito);
  EXPECT_EQ(main.zoomHotkeysEnabled, expected.zoomHotkeysEnabled);
  EXPECT_EQ(main.devtools, expected.devtools);
  EXPECT_EQ(main.javascriptDisabled, expected.javascriptDisabled);
  EXPECT_EQ(main.allowLinkPreview, expected.allowLinkPreview);
  EXPECT_EQ(main.generalAutofill, expected.generalAutofill);
  EXPECT_FALSE(main.userAgent);
  EXPECT_FALSE(main.proxyUrl);
  EXPECT_FALSE(main.theme);
  EXPECT_FALSE(main.backgroundColor);
}

// Pins the defaults that the previous test compares against, so a change to them shows up here.
TEST(Settings, TheShellDefaultsOfAnEmptyRecord) {
  const trellis::WindowSettings record;
  EXPECT_EQ(record.label, "main");
  ASSERT_TRUE(std::holds_alternative<trellis::AppPath>(record.url));
  EXPECT_EQ(std::get<trellis::AppPath>(record.url).path, "index.html");
  EXPECT_FALSE(record.center);
  EXPECT_EQ(record.width, 800);
  EXPECT_EQ(record.height, 600);
  EXPECT_TRUE(record.resizable);
  EXPECT_TRUE(record.dragDropEnabled);
  EXPECT_TRUE(record.shadow);
  EXPECT_TRUE(record.allowLinkPreview);
  EXPECT_TRUE(record.generalAutofill);
  EXPECT_EQ(record.titleBarStyle, trellis::TitleBarStyle::Visible);
  EXPECT_EQ(record.scrollBarStyle, trellis::ScrollBarStyle::Default);
}

TEST(Settings, TheApplicationGroups) {
  auto settings = larkspan::buildSettings(kInput);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->productName, "Larkspan");
  EXPECT_EQ(settings->version, "0.1.1");
  EXPECT_EQ(settings->identifier, "com.larkspan.desktop");
  EXPECT_TRUE(settings->app.withGlobalPageObject);
  EXPECT_FALSE(settings->app.security.csp);
  EXPECT_FALSE(settings->app.security.freezePrototype);
  EXPECT_FALSE(settings->app.security.assetProtocol.enable);
  EXPECT_FALSE(settings->app.security.headers);
  EXPECT_TRUE(settings->app.security.capabilities.empty());
  EXPECT_FALSE(settings->bundle.copyright);
  EXPECT_FALSE(settings->bundle.publisher);
  // Only the number of icons is checked, not their paths.
  EXPECT_EQ(settings->bundle.icon.size(), 5u);
  EXPECT_EQ(settings->bundle.macOS.minimumSystemVersion, "10.13");
  EXPECT_TRUE(settings->plugins.empty());
}

TEST(Settings, PackageIdentity) {
  auto package = larkspan::buildPackageIdentity(kInput);
  ASSERT_TRUE(package.has_value()) << package.error();
  EXPECT_EQ(package->name, "Larkspan");
  EXPECT_EQ(package->version, (trellis::SemVer{0, 1, 1, {}, {}}));
  EXPECT_EQ(package->authors, "you");
  // Only the description's length is checked.
  EXPECT_EQ(package->description.size(), 11u);
  EXPECT_EQ(package->packageName, "larkspan-desktop");
}

TEST(Settings, ParseFailuresCarryTheParsersDescription) {
  // The space inside the host makes the address unparsable; only a non-empty message is required.
  auto badAddress = larkspan::buildSettings({"https://exa mple.com", "0.1.1"});
  ASSERT_FALSE(badAddress);
  EXPECT_FALSE(badAddress.error().empty());
  // "0.1" lacks a patch number, and the parser's message must say so.
  auto badVersion = larkspan::buildPackageIdentity({"https://app.larkspan.com", "0.1"});
  ASSERT_FALSE(badVersion);
  EXPECT_NE(badVersion.error().find("patch"), std::string::npos) << badVersion.error();
}

}  // namespace
