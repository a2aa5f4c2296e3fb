/*
 * Adapts the menu model to Linux. It drops item kinds that Linux does not offer, tidies the
 * separators that this leaves behind, and turns model shortcuts into Linux accelerator
 * descriptions. Items are returned as pointers into the submenu, so the submenu must outlive the
 * list.
 */
#include "trellis/menu/linux_menu.hpp"

#include <algorithm>

namespace trellis::menu {
namespace {

constexpr StandardItem kMacOnlyKinds[] = {StandardItem::Services, StandardItem::HideOthers};

// Shortcuts whose Linux form is a different key altogether.
struct ReplacedShortcut {
  Shortcut macOS;
  std::string_view linuxKey;
};
// Full screen, Control+Command+F in the model, becomes F11 on Linux with no modifiers.
constexpr ReplacedShortcut kReplacedShortcuts[] = {
    {Shortcut{'f', Modifiers{.command = true, .control = true}}, "F11"},
};

void dropTrailingSeparator(std::vector<const Item*>& entries) {
  if (!entries.empty() && entries.back()->isSeparator()) entries.pop_back();
}

}  // namespace

bool offeredOnLinux(StandardItem kind) { return std::ranges::find(kMacOnlyKinds, kind) == std::end(kMacOnlyKinds); }

// Leading and doubled separators are skipped and a trailing one is removed. For example, About,
// sep, Services, sep, Hide, HideOthers, sep, Quit becomes About, sep, Hide, sep, Quit.
std::vector<const Item*> linuxEntries(const Submenu& submenu) {
  std::vector<const Item*> entries;
  for (const Item& item : submenu.entries) {
    if (!offeredOnLinux(item.kind)) continue;
    if (item.isSeparator()) {
      const bool leading = entries.empty();
      const bool doubled = !leading && entries.back()->isSeparator();
      if (leading || doubled) continue;
    }
    entries.push_back(&item);
  }
  dropTrailingSeparator(entries);
  return entries;
}

std::optional<LinuxAccelerator> linuxAccelerator(const std::optional<Shortcut>& shortcut) {
  if (!shortcut) return std::nullopt;
  for (const ReplacedShortcut& replaced : kReplacedShortcuts)
    if (replaced.macOS == *shortcut) return LinuxAccelerator{.keyName = std::string(replaced.linuxKey)};

  // Command and Control both map to Control. For example, Shift+Command+Z becomes key "z" with
  // Control and Shift.
  const Modifiers& mods = shortcut->modifiers;
  return LinuxAccelerator{
      .keyName = std::string(1, shortcut->key),
      .control = mods.command || mods.control,
      .shift = mods.shift,
      .alt = mods.option,
  };
}

}  // namespace trellis::menu
