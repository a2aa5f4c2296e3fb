// Renders the menu model as a GTK menu bar.
#pragma once

#include <functional>

#include <gtk/gtk.h>

#include "trellis/menu/menu.hpp"

namespace trellis::gtk {

// A GtkMenuBar with one submenu per model submenu, in order, showing display
// labels. Entries that Linux has no use for (Services, Hide Others) are left
// out. Shortcuts become accelerators in `accelGroup` (none when it is null).
// Choosing an item calls `onActivate` with a copy of the model item that the
// menu bar owns, so the model need not outlive the widget.
GtkWidget* buildMenuBar(const menu::Menu& menu, GtkAccelGroup* accelGroup,
                        std::function<void(const menu::Item&)> onActivate);

}  // namespace trellis::gtk
