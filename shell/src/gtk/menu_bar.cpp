/*
 * Builds a GTK menu bar from a menu::Menu, with one titled item per submenu holding a GtkMenu of
 * that submenu's Linux entries. Separators become separator items. Each of the other items
 * connects its "activate" signal to an Activation that pairs the one shared handler with its own
 * copy of the item, freed together with the signal handler. A shortcut becomes a visible
 * accelerator only when an accelerator group is passed and the key name resolves.
 */
#include "menu_bar.hpp"

#include <exception>
#include <memory>

#include "trellis/menu/label.hpp"
#include "trellis/menu/linux_menu.hpp"

namespace trellis::gtk {
namespace {

using ActivateHandler = std::function<void(const menu::Item&)>;

// What one menu item's "activate" handler holds; freed with the handler.
struct Activation {
  // Shared so every item points to one handler, which lives until the last item's Activation is
  // freed.
  std::shared_ptr<const ActivateHandler> handler;
  menu::Item item;
};

void freeActivation(gpointer data, GClosure*) { delete static_cast<Activation*>(data); }

// GTK calls this from C: nothing may be thrown through it.
void onItemActivated(GtkMenuItem*, gpointer data) {
  const auto* activation = static_cast<const Activation*>(data);
  try {
    // An empty handler is skipped instead of being called.
    if (*activation->handler) (*activation->handler)(activation->item);
  } catch (const std::exception& error) {
    g_warning("menu item \"%s\" failed: %s", activation->item.shownLabel().c_str(), error.what());
  } catch (...) {
    g_warning("menu item \"%s\" failed", activation->item.shownLabel().c_str());
  }
}

GdkModifierType gdkModifiers(const menu::LinuxAccelerator& accelerator) {
  // Only control, shift and alt are mapped, with alt becoming GDK_MOD1_MASK.
  int mask = 0;
  if (accelerator.control) mask |= GDK_CONTROL_MASK;
  if (accelerator.shift) mask |= GDK_SHIFT_MASK;
  if (accelerator.alt) mask |= GDK_MOD1_MASK;
  return static_cast<GdkModifierType>(mask);
}

void addAccelerator(GtkWidget* widget, const menu::Item& item, GtkAccelGroup* accelGroup) {
  const auto accelerator = menu::linuxAccelerator(item.shortcut);
  // With no group, or no Linux accelerator for the shortcut, the item simply gets no accelerator.
  if (!accelGroup || !accelerator) return;
  const guint keyval = gdk_keyval_from_name(accelerator->keyName.c_str());
  // An unknown key name is logged and skipped rather than registered as VoidSymbol.
  if (keyval == GDK_KEY_VoidSymbol) {
    g_warning("menu item \"%s\": unknown key \"%s\"", item.shownLabel().c_str(), accelerator->keyName.c_str());
    return;
  }
  gtk_widget_add_accelerator(widget, "activate", accelGroup, keyval, gdkModifiers(*accelerator), GTK_ACCEL_VISIBLE);
}

GtkWidget* buildItem(const menu::Item& item, GtkAccelGroup* accelGroup,
                     const std::shared_ptr<const ActivateHandler>& handler) {
  if (item.isSeparator()) return gtk_separator_menu_item_new();
  // Plain labels: "_" in an app name must show as it is, not as a mnemonic.
  GtkWidget* widget = gtk_menu_item_new_with_label(item.shownLabel().c_str());
  addAccelerator(widget, item, accelGroup);
  // The Activation is deleted by freeActivation when this handler is disconnected or the widget is
  // destroyed.
  g_signal_connect_data(widget, "activate", G_CALLBACK(onItemActivated), new Activation{handler, item},
                        freeActivation, GConnectFlags{});
  return widget;
}

GtkWidget* buildSubmenu(const menu::Submenu& submenu, GtkAccelGroup* accelGroup,
                        const std::shared_ptr<const ActivateHandler>& handler) {
  GtkWidget* title = gtk_menu_item_new_with_label(menu::displayLabel(submenu.title).c_str());
  GtkWidget* entries = gtk_menu_new();
  // Setting the group on the menu lets its items' accelerators belong to the same group the items
  // use.
  if (accelGroup) gtk_menu_set_accel_group(GTK_MENU(entries), accelGroup);
  for (const menu::Item* item : menu::linuxEntries(submenu))
    gtk_menu_shell_append(GTK_MENU_SHELL(entries), buildItem(*item, accelGroup, handler));
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), entries);
  return title;
}

}  // namespace

GtkWidget* buildMenuBar(const menu::Menu& menu, GtkAccelGroup* accelGroup, ActivateHandler onActivate) {
  // One copy of onActivate is shared by every item in every submenu.
  const auto handler = std::make_shared<const ActivateHandler>(std::move(onActivate));
  GtkWidget* bar = gtk_menu_bar_new();
  for (const menu::Submenu& submenu : menu.submenus)
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), buildSubmenu(submenu, accelGroup, handler));
  // Shows the bar and all its children, including the submenus' items.
  gtk_widget_show_all(bar);
  return bar;
}

}  // namespace trellis::gtk
