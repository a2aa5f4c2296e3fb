/*
 * Runs the action behind a standard menu item. Items found in the focused-window table act on the
 * focused window and do nothing when there is none. Hide minimizes every window the runtime lists.
 * Quit exits the runtime with status 0, and About shows the about presentation. Any other item is
 * ignored.
 */
#include "trellis/menu/perform.hpp"

#include <algorithm>

namespace trellis::menu {
namespace {

using enum StandardItem;

// Items that act on the focused window alone.
struct FocusedWindowAction {
  StandardItem kind;
  void (*apply)(Window&);
};

// Searched linearly by kind, so an item listed here never reaches the switch in perform.
constexpr FocusedWindowAction kFocusedWindowActions[] = {
    {Undo, [](Window& w) { w.edit(EditAction::Undo); }},
    {Redo, [](Window& w) { w.edit(EditAction::Redo); }},
    {Cut, [](Window& w) { w.edit(EditAction::Cut); }},
    {Copy, [](Window& w) { w.edit(EditAction::Copy); }},
    {Paste, [](Window& w) { w.edit(EditAction::Paste); }},
    {SelectAll, [](Window& w) { w.edit(EditAction::SelectAll); }},
    {Minimize, [](Window& w) { w.minimize(); }},
    {Maximize, [](Window& w) { w.toggleMaximize(); }},
    {Fullscreen, [](Window& w) { w.toggleFullscreen(); }},
    {CloseWindow, [](Window& w) { w.close(); }},
};

const FocusedWindowAction* focusedWindowActionFor(StandardItem kind) {
  const auto* found = std::ranges::find(kFocusedWindowActions, kind, &FocusedWindowAction::kind);
  // A null result sends perform on to its switch.
  return found == std::end(kFocusedWindowActions) ? nullptr : found;
}

void hideApplication(Runtime& runtime) {
  // Null entries in the runtime's window list are skipped.
  for (const auto& window : runtime.windows())
    if (window) window->minimize();
}

}  // namespace

void perform(StandardItem kind, Window* focused, Runtime& runtime, AboutPresenter& about) {
  if (const auto* action = focusedWindowActionFor(kind)) {
    if (focused) action->apply(*focused);
    // Returning even when nothing is focused means a window item without focus does nothing,
    // instead of falling into the default case.
    return;
  }
  switch (kind) {
    case Hide:
      hideApplication(runtime);
      return;
    case Quit:
      runtime.exit(0);
      return;
    case About:
      about.showAbout();
      return;
    default:
      return;  // system features without a counterpart here
  }
}

}  // namespace trellis::menu
