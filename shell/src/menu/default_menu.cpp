/*
 * Builds the default menu from a fixed set of submenu plans and checks that all of its text can be
 * shown. Each plan creates its submenu from standard items and is stored at its bar position, not
 * at the position where it was created. Only the About item receives the record built from the
 * package and bundle. If any title or label fails the text check, the whole menu is rejected with
 * a message that names where the problem is.
 */
#include <array>
#include <span>
#include <string>

#include "failure_texts.hpp"
#include "trellis/menu/label.hpp"
#include "trellis/menu/menu.hpp"

namespace trellis::menu {
namespace {

using enum StandardItem;

constexpr StandardItem kWindowEntries[] = {Minimize, Maximize, Separator, CloseWindow};
constexpr StandardItem kApplicationEntries[] = {About, Separator, Services, Separator,
                                                Hide,  HideOthers, Separator, Quit};
constexpr StandardItem kFileEntries[] = {CloseWindow};
constexpr StandardItem kEditEntries[] = {Undo, Redo, Separator, Cut, Copy, Paste, SelectAll};
constexpr StandardItem kViewEntries[] = {Fullscreen};

// Describes one submenu: its title, its identifier, the kinds of standard item it holds, and its
// slot in the bar.
struct SubmenuPlan {
  std::string_view title;  // empty: titled with the product name
  std::string_view id;     // empty: no fixed identifier
  std::span<const StandardItem> entries;
  std::size_t barPosition;  // place in the menu bar, left to right
};

// In the order the submenus are created; the bar order is the last column.
constexpr SubmenuPlan kPlans[] = {
    {"Window", kWindowSubmenuId, kWindowEntries, 4},
    {"Help", kHelpSubmenuId, {}, 5},
    {"", "", kApplicationEntries, 0},
    {"File", "", kFileEntries, 1},
    {"Edit", "", kEditEntries, 2},
    {"View", "", kViewEntries, 3},
};

Submenu buildSubmenu(const SubmenuPlan& plan, const PackageIdentity& package, const AboutRecord& about,
                     const std::optional<std::string>& appName) {
  Submenu submenu;
  // The application submenu has an empty planned title, so it takes the package name.
  submenu.title = plan.title.empty() ? package.name : std::string(plan.title);
  if (!plan.id.empty()) submenu.id = std::string(plan.id);
  for (StandardItem kind : plan.entries) {
    Item item = makeItem(kind, appName);
    // Only About items carry the record, and Menu::aboutRecord later finds it there.
    if (kind == About) item.about = about;
    submenu.entries.push_back(std::move(item));
  }
  return submenu;
}

// Every title and label must be text that a native menu can show.
std::optional<MenuError> findUnusableText(const Menu& menu) {
  // The first failure ends the search. A bad title is reported by its bar position, and a bad
  // label by the catalogue name of the item's kind.
  for (std::size_t position = 0; position < menu.submenus.size(); ++position) {
    const Submenu& submenu = menu.submenus[position];
    if (!isUsableLabelText(submenu.title))
      return MenuError{std::string(failure::kUnusableTitle) + std::to_string(position)};
    for (const Item& item : submenu.entries)
      if (!isUsableLabelText(item.label))
        return MenuError{std::string(failure::kUnusableLabel) + std::string(infoFor(item.kind).name)};
  }
  return std::nullopt;
}

}  // namespace

std::string Item::shownLabel() const { return displayLabel(label); }

// Returns the first submenu with a matching identifier, or null when none matches.
const Submenu* Menu::findSubmenu(std::string_view id) const {
  for (const Submenu& submenu : submenus)
    if (submenu.id == id) return &submenu;
  return nullptr;
}

const AboutRecord* Menu::aboutRecord() const {
  for (const Submenu& submenu : submenus)
    for (const Item& item : submenu.entries)
      if (item.kind == About && item.about) return &*item.about;
  return nullptr;
}

Item makeItem(StandardItem kind, const std::optional<std::string>& appName) {
  const StandardItemInfo& info = infoFor(kind);
  Item item;
  item.kind = kind;
  // Kinds with the None form, such as Separator, keep an empty label.
  if (info.labelForm == LabelForm::Fixed) item.label = std::string(info.label);
  if (info.labelForm == LabelForm::WithAppName) item.label = appNameLabel(info.label, appName);
  item.shortcut = info.shortcut;
  item.selector = info.selector;
  return item;
}

std::expected<Menu, MenuError> buildDefaultMenu(const PackageIdentity& package, const BundleSettings& bundle,
                                                std::optional<std::string> appName) {
  const AboutRecord about = aboutRecordFor(package, bundle);

  Menu menu;
  // The vector is sized first so each plan can be assigned to its bar slot. Each position from 0
  // to 5 is used exactly once, so no slot is left default-constructed.
  menu.submenus.resize(std::size(kPlans));
  for (const SubmenuPlan& plan : kPlans)
    menu.submenus[plan.barPosition] = buildSubmenu(plan, package, about, appName);

  if (auto error = findUnusableText(menu)) return std::unexpected(std::move(*error));
  return menu;
}

}  // namespace trellis::menu
