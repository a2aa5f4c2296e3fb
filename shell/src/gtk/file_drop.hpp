// The shell's file drag-and-drop for one web view.
#pragma once

#include <functional>

#include <gtk/gtk.h>

#include "trellis/window_event.hpp"

namespace trellis::gtk {

// Takes drags of files from outside away from the page in `view`: the shell
// accepts them as a copy and reports their entering, moving, dropping and
// leaving through `report`. Every other drag (text, web links, drags that
// start in a web view) stays the page's. The handling ends with the widget.
void attachFileDrop(GtkWidget* view, std::function<void(DragDropEvent)> report);

}  // namespace trellis::gtk
