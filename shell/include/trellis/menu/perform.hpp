// What choosing a standard item does, in platform-independent terms.
#pragma once

#include "trellis/menu/standard_item.hpp"
#include "trellis/runtime.hpp"
#include "trellis/window.hpp"

namespace trellis::menu {

// Shows the About panel; the backend supplies it with the menu's About record.
class AboutPresenter {
 public:
  virtual ~AboutPresenter() = default;
  virtual void showAbout() = 0;
};

// Carries out the item's action: edit actions, minimise, zoom, full screen and
// close act on the focused window (nothing when none is focused), Hide
// minimises every window, Quit ends the event loop with status 0, About shows
// the About panel. Services, Hide Others, Show All and Bring All to Front do
// nothing here: they are system features without a counterpart in this shell.
void perform(StandardItem kind, Window* focused, Runtime& runtime, AboutPresenter& about);

}  // namespace trellis::menu
