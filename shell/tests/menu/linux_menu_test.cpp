/*
 * Tests the Linux menu helpers: linuxEntries filters a Submenu's items down to the ones offered on
 * Linux and returns pointers into that submenu, and linuxAccelerator turns a Shortcut into a key
 * name and three modifier flags. submenuOf and kindsOf build input and reduce output to item kinds
 * so whole sequences can be compared. The cases show Services and HideOthers dropped while ShowAll
 * and BringAllToFront stay, and separators left at an edge or next to another separator removed.
 */
#include "trellis/menu/linux_menu.hpp"

#include <gtest/gtest.h>

namespace trellis::menu {
namespace {

using enum StandardItem;

// Every item is made with "App" as the app name; the title is irrelevant to the filtering.
Submenu submenuOf(std::initializer_list<StandardItem> kinds) {
  Submenu submenu{.title = "Test"};
  for (StandardItem kind : kinds) submenu.entries.push_back(makeItem(kind, "App"));
  return submenu;
}

// The pointers must be non-null, since each is dereferenced to read its kind.
std::vector<StandardItem> kindsOf(const std::vector<const Item*>& items) {
  std::vector<StandardItem> kinds;
  for (const Item* item : items) kinds.push_back(item->kind);
  return kinds;
}

struct EntriesCase {
  std::string name;
  std::vector<StandardItem> given;
  std::vector<StandardItem> offered;
};

// Trace for the application submenu: dropping Services leaves two separators side by side, which
// collapse into one, and dropping HideOthers leaves Hide directly before the last separator,
// giving About, Separator, Hide, Separator, Quit.
TEST(LinuxEntries, LeavesOutMacOnlyItemsAndTheSeparatorsTheyStrand) {
  const EntriesCase cases[] = {
      {"application submenu",
       {About, Separator, Services, Separator, Hide, HideOthers, Separator, Quit},
       {About, Separator, Hide, Separator, Quit}},
      {"edit submenu",
       {Undo, Redo, Separator, Cut, Copy, Paste, SelectAll},
       {Undo, Redo, Separator, Cut, Copy, Paste, SelectAll}},
      {"window submenu", {Minimize, Maximize, Separator, CloseWindow}, {Minimize, Maximize, Separator, CloseWindow}},
      {"empty", {}, {}},
      {"leading", {Services, Separator, Quit}, {Quit}},
      {"trailing", {Quit, Separator, HideOthers}, {Quit}},
      {"only omitted", {Services, Separator, HideOthers}, {}},
      {"kept kinds", {ShowAll, BringAllToFront}, {ShowAll, BringAllToFront}},
  };
  for (const EntriesCase& c : cases) {
    // The submenu is built inside the loop so each result points into a submenu that is still
    // alive when kindsOf reads it.
    Submenu built{.title = "Test"};
    for (StandardItem kind : c.given) built.entries.push_back(makeItem(kind, "App"));
    EXPECT_EQ(kindsOf(linuxEntries(built)), c.offered) << c.name;
  }
}

// The result holds addresses of the submenu's own entries, so the submenu must outlive it;
// skipping Services at index 1 makes the second pointer address index 2.
TEST(LinuxEntries, PointsIntoTheSubmenuItself) {
  const Submenu submenu = submenuOf({Undo, Services, Redo});
  const auto entries = linuxEntries(submenu);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], &submenu.entries[0]);
  EXPECT_EQ(entries[1], &submenu.entries[2]);
}

struct AcceleratorCase {
  StandardItem kind;
  // An empty optional means the item gets no accelerator; the flags follow the key as control,
  // shift and option, per the cases below.
  std::optional<LinuxAccelerator> expected;
};

// The command modifier becomes the control flag, Fullscreen becomes F11 with no modifiers, and
// Maximize, About and Separator get nothing.
TEST(LinuxAccelerator, MapsCommandToControlAndFullScreenToF11) {
  const AcceleratorCase cases[] = {
      {Copy, LinuxAccelerator{"c", true, false, false}},
      {Cut, LinuxAccelerator{"x", true, false, false}},
      {Paste, LinuxAccelerator{"v", true, false, false}},
      {SelectAll, LinuxAccelerator{"a", true, false, false}},
      {Undo, LinuxAccelerator{"z", true, false, false}},
      {Redo, LinuxAccelerator{"z", true, true, false}},
      {Minimize, LinuxAccelerator{"m", true, false, false}},
      {Maximize, std::nullopt},
      {Fullscreen, LinuxAccelerator{"F11", false, false, false}},
      {Hide, LinuxAccelerator{"h", true, false, false}},
      {HideOthers, LinuxAccelerator{"h", true, false, true}},
      {CloseWindow, LinuxAccelerator{"w", true, false, false}},
      {Quit, LinuxAccelerator{"q", true, false, false}},
      {About, std::nullopt},
      {Separator, std::nullopt},
  };
  for (const AcceleratorCase& c : cases)
    EXPECT_EQ(linuxAccelerator(infoFor(c.kind).shortcut), c.expected) << infoFor(c.kind).name;
}

TEST(LinuxAccelerator, KeepsControlAndOptionOfOtherShortcuts) {
  // Control alone and command alone both set the same control flag.
  EXPECT_EQ(linuxAccelerator(Shortcut{'k', {.control = true}}), (LinuxAccelerator{"k", true, false, false}));
  EXPECT_EQ(linuxAccelerator(Shortcut{'f', {.command = true}}), (LinuxAccelerator{"f", true, false, false}));
  // With command and control both set, the result still carries one control flag, and shift is
  // kept.
  EXPECT_EQ(linuxAccelerator(Shortcut{'f', {.command = true, .shift = true, .control = true}}),
            (LinuxAccelerator{"f", true, true, false}));
  // Without command or control the control flag stays false while shift and option pass through.
  EXPECT_EQ(linuxAccelerator(Shortcut{'o', {.shift = true, .option = true}}),
            (LinuxAccelerator{"o", false, true, true}));
}

}  // namespace
}  // namespace trellis::menu
