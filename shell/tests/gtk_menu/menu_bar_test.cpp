/*
 * Drives buildMenuBar with the default menu model for a sample package and checks the GTK widgets
 * it produces. Each test builds a window holding the bar and an accelerator group, and records
 * every item the bar hands to its callback. From there the tests read back submenu titles, entry
 * labels and visible accelerators, and activate entries both directly and by key. They also check
 * that macOS-only items are left out and that the bar outlives its model. Finally, a throwing
 * handler must stay contained, and names must show as literal text, not mnemonics.
 */
#include "menu_bar.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

#include "gobject.hpp"
#include "gtk_fixture.hpp"
#include "trellis/menu/menu.hpp"

namespace trellis::gtk {
namespace {

using menu::StandardItem;
using enum menu::StandardItem;

// Turns a build error into an exception so that callers get a plain Menu.
menu::Menu larkspanMenu() {
  const PackageIdentity package{.name = "Larkspan",
                                .version = SemVer{.major = 0, .minor = 1, .patch = 1, .pre = {}, .build = {}},
                                .authors = "you",
                                .description = "A Trellis app",
                                .packageName = "larkspan-desktop"};
  auto built = menu::buildDefaultMenu(package, BundleSettings{}, "Larkspan");
  if (!built) throw std::runtime_error(built.error().message);
  return std::move(*built);
}

// Copies the children into a vector and frees the GList; the widgets stay owned by their
// container.
std::vector<GtkWidget*> childrenOf(GtkWidget* container) {
  std::vector<GtkWidget*> children;
  GList* list = gtk_container_get_children(GTK_CONTAINER(container));
  for (GList* node = list; node; node = node->next) children.push_back(GTK_WIDGET(node->data));
  g_list_free(list);
  return children;
}

// What one rendered entry shows: its label ("---" for a separator) and the
// accelerator its label displays, in GTK's accelerator syntax ("" for none).
struct RenderedEntry {
  std::string label;
  std::string accelerator;
  bool operator==(const RenderedEntry&) const = default;
};

// Lets googletest print a mismatch as the quoted label followed by the accelerator.
void PrintTo(const RenderedEntry& entry, std::ostream* out) {
  *out << '"' << entry.label << "\" " << entry.accelerator;
}

// The visible accelerator registered for the item's "activate" signal.
std::string shownAccelerator(GtkWidget* item) {
  std::string shown;
  GList* closures = gtk_widget_list_accel_closures(item);
  // An item may carry several accelerator closures; the loop stops at the first visible one.
  for (GList* node = closures; node && shown.empty(); node = node->next) {
    auto* closure = static_cast<GClosure*>(node->data);
    GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
    // A closure may belong to no group; otherwise the group is searched for the key bound to this
    // exact closure, comparing pointers.
    GtkAccelKey* key = group ? gtk_accel_group_find(
                                   group, [](GtkAccelKey*, GClosure* candidate, gpointer wanted) -> gboolean {
                                     return candidate == wanted;
                                   },
                                   closure)
                             : nullptr;
    // Hidden bindings are skipped so that only the shortcut the label displays is reported.
    if (key && (key->accel_flags & GTK_ACCEL_VISIBLE)) {
      GCharPtr name(gtk_accelerator_name(key->accel_key, key->accel_mods));
      shown = name.get();
    }
  }
  g_list_free(closures);
  return shown;
}

RenderedEntry renderedEntry(GtkWidget* item) {
  // Separators have no label, so they render as "---" to keep their positions in the expected
  // lists.
  if (GTK_IS_SEPARATOR_MENU_ITEM(item)) return {"---", ""};
  return {gtk_menu_item_get_label(GTK_MENU_ITEM(item)), shownAccelerator(item)};
}

// The accelerator as GTK writes it, from the way a user would write it.
std::string gtkAccelerator(const char* written) {
  guint key = 0;
  GdkModifierType mods{};
  // Parsing and then naming gives GTK's own spelling, so the expectations match whatever form
  // gtk_accelerator_name uses for modifiers.
  gtk_accelerator_parse(written, &key, &mods);
  GCharPtr name(gtk_accelerator_name(key, mods));
  return name.get();
}

class MenuBarTest : public testing_support::GtkTest {
 protected:
  void SetUp() override {
    GtkTest::SetUp();
    if (HasFatalFailure()) return;
    model_ = larkspanMenu();
    accelGroup_ = adopt(gtk_accel_group_new());
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_add_accel_group(GTK_WINDOW(window_), accelGroup_.get());
    // Each activated item is copied into activated_, so tests can check what the bar handed over.
    bar_ = buildMenuBar(model_, accelGroup_.get(), [this](const menu::Item& item) { activated_.push_back(item); });
    gtk_container_add(GTK_CONTAINER(window_), bar_);
  }
  void TearDown() override {
    if (window_) gtk_widget_destroy(window_);
  }

  void showWindow() {
    gtk_widget_show_all(window_);
    ASSERT_TRUE(iterateUntil([this] {
      GdkWindow* gdkWindow = gtk_widget_get_window(window_);
      // Accelerators are tried only after both the window and the bar are viewable.
      return gdkWindow && gdk_window_is_viewable(gdkWindow) && gtk_widget_is_drawable(bar_);
    })) << "the test window was never mapped";
  }

  GtkWidget* submenuEntries(std::size_t position) {
    // at() throws on a missing position, so a short bar fails the test instead of reading past the
    // end.
    return gtk_menu_item_get_submenu(GTK_MENU_ITEM(childrenOf(bar_).at(position)));
  }

  // Searches the submenus in order and returns the first entry whose rendered label matches, or
  // null.
  GtkWidget* entryLabelled(std::string_view label) {
    for (GtkWidget* title : childrenOf(bar_))
      for (GtkWidget* item : childrenOf(gtk_menu_item_get_submenu(GTK_MENU_ITEM(title))))
        if (renderedEntry(item).label == label) return item;
    return nullptr;
  }

  menu::Menu model_;
  Ref<GtkAccelGroup> accelGroup_;
  GtkWidget* window_ = nullptr;
  GtkWidget* bar_ = nullptr;
  std::vector<menu::Item> activated_;
};

TEST_F(MenuBarTest, HasTheSixSubmenusInOrder) {
  std::vector<std::string> titles;
  for (GtkWidget* title : childrenOf(bar_)) {
    titles.emplace_back(gtk_menu_item_get_label(GTK_MENU_ITEM(title)));
    EXPECT_TRUE(GTK_IS_MENU(gtk_menu_item_get_submenu(GTK_MENU_ITEM(title)))) << titles.back();
  }
  // The application submenu is titled with the product name, and Help is present even though it
  // has no entries.
  EXPECT_EQ(titles, (std::vector<std::string>{"Larkspan", "File", "Edit", "View", "Window", "Help"}));
}

TEST_F(MenuBarTest, ShowsDisplayLabelsAndLinuxAcceleratorsWithoutMacOnlyItems) {
  // This is the model without Services, Hide Others and one separator, so the application submenu
  // keeps five entries. Command shortcuts appear with Control, Fullscreen shows F11 instead of its
  // model shortcut, and Help is empty.
  const std::vector<std::vector<RenderedEntry>> expected = {
      {{"About Larkspan", ""},
       {"---", ""},
       {"Hide Larkspan", gtkAccelerator("<Control>h")},
       {"---", ""},
       {"Quit Larkspan", gtkAccelerator("<Control>q")}},
      {{"Close Window", gtkAccelerator("<Control>w")}},
      {{"Undo", gtkAccelerator("<Control>z")},
       {"Redo", gtkAccelerator("<Shift><Control>z")},
       {"---", ""},
       {"Cut", gtkAccelerator("<Control>x")},
       {"Copy", gtkAccelerator("<Control>c")},
       {"Paste", gtkAccelerator("<Control>v")},
       {"Select All", gtkAccelerator("<Control>a")}},
      {{"Toggle Full Screen", gtkAccelerator("F11")}},
      {{"Minimize", gtkAccelerator("<Control>m")},
       {"Zoom", ""},
       {"---", ""},
       {"Close Window", gtkAccelerator("<Control>w")}},
      {},
  };
  ASSERT_EQ(childrenOf(bar_).size(), expected.size());
  for (std::size_t position = 0; position < expected.size(); ++position) {
    std::vector<RenderedEntry> rendered;
    for (GtkWidget* item : childrenOf(submenuEntries(position))) rendered.push_back(renderedEntry(item));
    EXPECT_EQ(rendered, expected[position]) << "submenu " << position;
  }
  EXPECT_EQ(entryLabelled("Services"), nullptr);
  EXPECT_EQ(entryLabelled("Hide Others"), nullptr);
}

TEST_F(MenuBarTest, ChoosingAnItemHandsOverThatItem) {
  struct Case {
    std::string_view label;
    StandardItem kind;
  };
  const Case cases[] = {
      {"About Larkspan", About}, {"Hide Larkspan", Hide},   {"Quit Larkspan", Quit},
      {"Undo", Undo},            {"Redo", Redo},            {"Cut", Cut},
      {"Copy", Copy},            {"Paste", Paste},          {"Select All", SelectAll},
      {"Toggle Full Screen", Fullscreen}, {"Minimize", Minimize}, {"Zoom", Maximize},
  };
  for (const Case& c : cases) {
    activated_.clear();
    GtkWidget* item = entryLabelled(c.label);
    ASSERT_NE(item, nullptr) << c.label;
    gtk_menu_item_activate(GTK_MENU_ITEM(item));
    ASSERT_EQ(activated_.size(), 1u) << c.label;
    EXPECT_EQ(activated_[0].kind, c.kind) << c.label;
    // The label handed over is the display form without the & markers the model stores, for
    // example "Cut" for "Cu&t".
    EXPECT_EQ(activated_[0].shownLabel(), c.label);
  }
}

TEST_F(MenuBarTest, AboutItemHandsOverTheAboutRecord) {
  gtk_menu_item_activate(GTK_MENU_ITEM(entryLabelled("About Larkspan")));
  ASSERT_EQ(activated_.size(), 1u);
  ASSERT_TRUE(activated_[0].about.has_value());
  EXPECT_EQ(activated_[0].about->name, "Larkspan");
  EXPECT_EQ(activated_[0].about->version, "0.1.1");
}

TEST_F(MenuBarTest, KeyboardAcceleratorsActivateTheirItems) {
  showWindow();
  if (HasFatalFailure()) return;
  struct Case {
    const char* accelerator;
    StandardItem kind;
  };
  const Case cases[] = {
      {"<Control>q", Quit},     {"<Control>w", CloseWindow}, {"<Control>z", Undo},
      {"<Shift><Control>z", Redo}, {"<Control>x", Cut},     {"<Control>c", Copy},
      {"<Control>v", Paste},    {"<Control>a", SelectAll},   {"<Control>m", Minimize},
      {"<Control>h", Hide},     {"F11", Fullscreen},
  };
  for (const Case& c : cases) {
    activated_.clear();
    guint key = 0;
    GdkModifierType mods{};
    gtk_accelerator_parse(c.accelerator, &key, &mods);
    // Activates through the window's accelerator groups as a key press would, without sending a
    // real event.
    EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(window_), key, mods)) << c.accelerator;
    ASSERT_EQ(activated_.size(), 1u) << c.accelerator;
    EXPECT_EQ(activated_[0].kind, c.kind) << c.accelerator;
  }
  // Keys that the menu does not claim reach nothing.
  activated_.clear();
  // Neither binding is claimed: Hide Others is left out of the bar, and Fullscreen is bound to F11
  // here rather than Control+f.
  EXPECT_FALSE(gtk_accel_groups_activate(G_OBJECT(window_), GDK_KEY_h, GdkModifierType(GDK_CONTROL_MASK | GDK_MOD1_MASK)));
  EXPECT_FALSE(gtk_accel_groups_activate(G_OBJECT(window_), GDK_KEY_f, GdkModifierType(GDK_CONTROL_MASK)));
  EXPECT_TRUE(activated_.empty());
}

TEST_F(MenuBarTest, ActivationWorksAfterTheModelIsGone) {
  model_ = menu::Menu{};  // the bar keeps its own copies of the items
  gtk_menu_item_activate(GTK_MENU_ITEM(entryLabelled("Copy")));
  ASSERT_EQ(activated_.size(), 1u);
  EXPECT_EQ(activated_[0].kind, Copy);
  // The action string matching proves the copy holds the item's fields, not just its kind.
  EXPECT_EQ(activated_[0].selector, "copy:");
}

TEST_F(MenuBarTest, AHandlerThatThrowsDoesNotEscapeIntoGtk) {
  menu::Menu model = larkspanMenu();
  // No accelerator group is passed, and the bar must still build.
  GtkWidget* bar = buildMenuBar(model, nullptr, [](const menu::Item&) { throw std::runtime_error("boom"); });
  // Sinks the floating reference so the bar has an owner outside any window; destroying and then
  // unreferencing it releases it.
  g_object_ref_sink(bar);
  GtkWidget* edit = gtk_menu_item_get_submenu(GTK_MENU_ITEM(childrenOf(bar).at(2)));
  // Position 2 is Edit and its first entry is Undo; the handler's exception must be caught inside
  // the bar's signal handling.
  EXPECT_NO_THROW(gtk_menu_item_activate(GTK_MENU_ITEM(childrenOf(edit).at(0))));
  gtk_widget_destroy(bar);
  g_object_unref(bar);
}

TEST_F(MenuBarTest, AppNameMarkersAndUnderscoresShowAsText) {
  const PackageIdentity package{.name = "Lark_span",
                                .version = SemVer{.major = 0, .minor = 1, .patch = 1, .pre = {}, .build = {}},
                                .authors = {},
                                .description = {},
                                .packageName = {}};
  // "&&" shows one & and a lone "&" marks a mnemonic and disappears, so the About entry reads
  // "About A&B_cd".
  const auto model = menu::buildDefaultMenu(package, BundleSettings{}, "A&&B_c&d");
  ASSERT_TRUE(model.has_value());
  GtkWidget* bar = buildMenuBar(*model, nullptr, [](const menu::Item&) {});
  g_object_ref_sink(bar);
  GtkWidget* title = childrenOf(bar).at(0);
  // The title comes from the package name, not from the application name argument.
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(title)), "Lark_span");
  EXPECT_EQ(renderedEntry(childrenOf(gtk_menu_item_get_submenu(GTK_MENU_ITEM(title))).at(0)).label, "About A&B_cd");
  std::vector<std::string> texts;
  collectLabelTexts(bar, texts);
  // A mnemonic underscore would be hidden from the label text, so finding "Lark_span" whole shows
  // it is plain text.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Lark_span"), texts.end());  // shown, not a mnemonic
  gtk_widget_destroy(bar);
  g_object_unref(bar);
}

}  // namespace
}  // namespace trellis::gtk
