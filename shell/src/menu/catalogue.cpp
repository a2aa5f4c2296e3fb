/*
 * Keeps one constant row per standard menu item kind, giving its name, label form, stored label
 * with "&" mnemonic markers, default shortcut and selector string. Lookups by kind index the table
 * directly. A compile-time check ties the row order to the enumeration, so adding a kind without a
 * matching row in the right place stops the build.
 */
#include <cstddef>

#include "trellis/menu/standard_item.hpp"

namespace trellis::menu {
namespace {

constexpr Modifiers kCommand{.command = true};
constexpr Modifiers kShiftCommand{.command = true, .shift = true};
constexpr Modifiers kOptionCommand{.command = true, .option = true};
constexpr Modifiers kControlCommand{.command = true, .control = true};

// An empty optional marks rows that have no shortcut.
constexpr std::optional<Shortcut> kNoShortcut;

using enum StandardItem;
using enum LabelForm;

// One row per kind, in the order of the enumeration.
constexpr StandardItemInfo kCatalogue[] = {
    {Separator, "Separator", None, "", kNoShortcut, ""},
    {Copy, "Copy", Fixed, "&Copy", Shortcut{'c', kCommand}, "copy:"},
    {Cut, "Cut", Fixed, "Cu&t", Shortcut{'x', kCommand}, "cut:"},
    {Paste, "Paste", Fixed, "&Paste", Shortcut{'v', kCommand}, "paste:"},
    {SelectAll, "Select All", Fixed, "Select &All", Shortcut{'a', kCommand}, "selectAll:"},
    {Undo, "Undo", Fixed, "Undo", Shortcut{'z', kCommand}, "undo:"},
    {Redo, "Redo", Fixed, "Redo", Shortcut{'z', kShiftCommand}, "redo:"},
    {Minimize, "Minimize", Fixed, "&Minimize", Shortcut{'m', kCommand}, "performMiniaturize:"},
    {Maximize, "Maximize", Fixed, "Zoom", kNoShortcut, "performZoom:"},
    {Fullscreen, "Full Screen", Fixed, "Toggle Full Screen", Shortcut{'f', kControlCommand}, "toggleFullScreen:"},
    {Hide, "Hide", WithAppName, "Hide", Shortcut{'h', kCommand}, "hide:"},
    {HideOthers, "Hide Others", Fixed, "Hide Others", Shortcut{'h', kOptionCommand}, "hideOtherApplications:"},
    {ShowAll, "Show All", Fixed, "Show All", kNoShortcut, "unhideAllApplications:"},
    {CloseWindow, "Close Window", Fixed, "C&lose Window", Shortcut{'w', kCommand}, "performClose:"},
    {Quit, "Quit", WithAppName, "Quit", Shortcut{'q', kCommand}, "terminate:"},
    {About, "About", WithAppName, "About", kNoShortcut, ""},
    {Services, "Services", Fixed, "Services", kNoShortcut, ""},
    {BringAllToFront, "Bring All to Front", Fixed, "Bring All to Front", kNoShortcut, "arrangeInFront:"},
};

// Holds only when each row sits at the index of its own kind and there is exactly one row per
// enumerated kind, up to BringAllToFront, the last one.
constexpr bool catalogueFollowsEnumeration() {
  for (std::size_t i = 0; i < std::size(kCatalogue); ++i)
    if (static_cast<std::size_t>(kCatalogue[i].kind) != i) return false;
  return std::size(kCatalogue) == static_cast<std::size_t>(BringAllToFront) + 1;
}
static_assert(catalogueFollowsEnumeration(), "one catalogue row per kind, in enumeration order");

}  // namespace

std::span<const StandardItemInfo> catalogue() { return kCatalogue; }

// Indexing is direct, which the static_assert above makes valid for every enumerated kind.
const StandardItemInfo& infoFor(StandardItem kind) { return kCatalogue[static_cast<std::size_t>(kind)]; }

}  // namespace trellis::menu
