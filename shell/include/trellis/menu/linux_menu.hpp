// How the menu model maps onto a Linux desktop menu bar: which entries are
// offered and which accelerator each shortcut becomes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "trellis/menu/menu.hpp"

namespace trellis::menu {

// A Linux accelerator: an X key name ("q", "F11") with its modifiers.
struct LinuxAccelerator {
  std::string keyName;
  bool control = false;
  bool shift = false;
  bool alt = false;

  bool operator==(const LinuxAccelerator&) const = default;
};

// False for kinds that only the macOS system gives meaning to (Services,
// Hide Others).
bool offeredOnLinux(StandardItem kind);

// The submenu's entries that are offered on Linux, with the separators that
// the omissions would leave leading, trailing or doubled dropped.
std::vector<const Item*> linuxEntries(const Submenu& submenu);

// Command becomes Control, Shift and Option (Alt) stay; Control+Command+F
// (full screen) becomes F11, the usual full-screen key on Linux.
std::optional<LinuxAccelerator> linuxAccelerator(const std::optional<Shortcut>& shortcut);

}  // namespace trellis::menu
