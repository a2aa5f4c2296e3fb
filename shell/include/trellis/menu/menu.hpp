// The application menu as data: submenus of standard items, built once at
// start-up and never changed afterwards.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trellis/menu/about.hpp"
#include "trellis/menu/standard_item.hpp"
#include "trellis/settings.hpp"

namespace trellis::menu {

// Identifiers of the two submenus that are registered with the system.
inline constexpr std::string_view kWindowSubmenuId = "trellis.menu.window";
inline constexpr std::string_view kHelpSubmenuId = "trellis.menu.help";

struct Item {
  StandardItem kind = StandardItem::Separator;
  std::string label = {};  // stored label; "&" marks an access key
  std::optional<Shortcut> shortcut = {};
  std::string_view selector = {};         // AppKit action message, from the catalogue
  std::optional<AboutRecord> about = {};  // the About item's record

  bool isSeparator() const { return kind == StandardItem::Separator; }
  // The label as the user sees it.
  std::string shownLabel() const;
};

struct Submenu {
  std::string title = {};
  std::vector<Item> entries = {};
  std::optional<std::string> id = {};
};

struct Menu {
  std::vector<Submenu> submenus;  // left to right

  const Submenu* findSubmenu(std::string_view id) const;
  // The About record carried by the first About item, if any.
  const AboutRecord* aboutRecord() const;
};

struct MenuError {
  std::string message;
};

// One item of the catalogue with its label made from the app name.
Item makeItem(StandardItem kind, const std::optional<std::string>& appName);

// The default application menu: the application submenu (titled with the
// product name), File, Edit, View, Window and Help. `appName` is the name the
// system reports for the running application, if it reports one.
std::expected<Menu, MenuError> buildDefaultMenu(const PackageIdentity& package, const BundleSettings& bundle,
                                                std::optional<std::string> appName);

}  // namespace trellis::menu
