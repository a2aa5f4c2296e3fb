/*
 * Pins down the whole standard-item catalogue. The table below lists every kind with its label
 * form, stored label, shortcut and action string. The test checks that the catalogue has exactly
 * that many entries and that infoFor returns the matching row for each kind.
 */
#include <gtest/gtest.h>

#include "trellis/menu/standard_item.hpp"

namespace trellis::menu {
namespace {

using enum StandardItem;

// Command alone, the modifier most of the shortcuts below use.
constexpr Modifiers kCmd{.command = true};

struct CatalogueRow {
  StandardItem kind;
  LabelForm form;
  std::string_view label;
  std::optional<Shortcut> shortcut;
  std::string_view selector;
};

// The whole catalogue, including the two kinds that the default menu does not use.
TEST(Catalogue, HoldsEveryKindWithItsLabelShortcutAndAction) {
  // Labels keep & before their mnemonic letter. WithAppName items store only the verb, and the
  // name is added when the menu is built. Separator, About and Services carry an empty action
  // string.
  const CatalogueRow expected[] = {
      {Separator, LabelForm::None, "", std::nullopt, ""},
      {Copy, LabelForm::Fixed, "&Copy", Shortcut{'c', kCmd}, "copy:"},
      {Cut, LabelForm::Fixed, "Cu&t", Shortcut{'x', kCmd}, "cut:"},
      {Paste, LabelForm::Fixed, "&Paste", Shortcut{'v', kCmd}, "paste:"},
      {SelectAll, LabelForm::Fixed, "Select &All", Shortcut{'a', kCmd}, "selectAll:"},
      {Undo, LabelForm::Fixed, "Undo", Shortcut{'z', kCmd}, "undo:"},
      {Redo, LabelForm::Fixed, "Redo", Shortcut{'z', {.command = true, .shift = true}}, "redo:"},
      {Minimize, LabelForm::Fixed, "&Minimize", Shortcut{'m', kCmd}, "performMiniaturize:"},
      {Maximize, LabelForm::Fixed, "Zoom", std::nullopt, "performZoom:"},
      {Fullscreen, LabelForm::Fixed, "Toggle Full Screen", Shortcut{'f', {.command = true, .control = true}},
       "toggleFullScreen:"},
      {Hide, LabelForm::WithAppName, "Hide", Shortcut{'h', kCmd}, "hide:"},
      {HideOthers, LabelForm::Fixed, "Hide Others", Shortcut{'h', {.command = true, .option = true}},
       "hideOtherApplications:"},
      {ShowAll, LabelForm::Fixed, "Show All", std::nullopt, "unhideAllApplications:"},
      {CloseWindow, LabelForm::Fixed, "C&lose Window", Shortcut{'w', kCmd}, "performClose:"},
      {Quit, LabelForm::WithAppName, "Quit", Shortcut{'q', kCmd}, "terminate:"},
      {About, LabelForm::WithAppName, "About", std::nullopt, ""},
      {Services, LabelForm::Fixed, "Services", std::nullopt, ""},
      {BringAllToFront, LabelForm::Fixed, "Bring All to Front", std::nullopt, "arrangeInFront:"},
  };
  // Checking the size first makes the test fail if a kind exists that this table lacks.
  ASSERT_EQ(catalogue().size(), std::size(expected));
  for (const CatalogueRow& row : expected) {
    const StandardItemInfo& info = infoFor(row.kind);
    // The trace names the row's kind in any failure below.
    SCOPED_TRACE(std::string(info.name));
    EXPECT_EQ(info.kind, row.kind);
    EXPECT_EQ(info.labelForm, row.form);
    EXPECT_EQ(info.label, row.label);
    EXPECT_EQ(info.shortcut, row.shortcut);
    EXPECT_EQ(info.selector, row.selector);
  }
}

}  // namespace
}  // namespace trellis::menu
