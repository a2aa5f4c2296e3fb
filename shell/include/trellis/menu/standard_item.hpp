// The catalogue of standard menu items: what each kind is called, the label
// it stores, its keyboard shortcut and the AppKit action message it sends.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace trellis::menu {

enum class StandardItem {
  Separator,
  Copy,
  Cut,
  Paste,
  SelectAll,
  Undo,
  Redo,
  Minimize,
  Maximize,
  Fullscreen,
  Hide,
  HideOthers,
  ShowAll,
  CloseWindow,
  Quit,
  About,
  Services,
  BringAllToFront,
};

// Modifier keys as macOS names them; `option` is the Alt key elsewhere.
struct Modifiers {
  bool command = false;
  bool shift = false;
  bool option = false;
  bool control = false;

  bool operator==(const Modifiers&) const = default;
};

// A key (a lower-case letter) with its modifiers.
struct Shortcut {
  char key = 0;
  Modifiers modifiers;

  bool operator==(const Shortcut&) const = default;
};

// How an item's stored label is made.
enum class LabelForm {
  None,        // separators carry no label
  Fixed,       // the catalogue's text as it stands
  WithAppName  // the catalogue's word, a blank and the app name, trimmed
};

struct StandardItemInfo {
  StandardItem kind;
  std::string_view name;  // readable kind name, for diagnostics and tests
  LabelForm labelForm;
  std::string_view label;  // the fixed label, or the word before the app name
  std::optional<Shortcut> shortcut;
  // AppKit action message sent to the first responder; empty for the
  // separator, About (handled by the shell) and Services (a system submenu).
  std::string_view selector;
};

// Every kind once, in the order of the enumeration.
std::span<const StandardItemInfo> catalogue();
const StandardItemInfo& infoFor(StandardItem kind);

}  // namespace trellis::menu
