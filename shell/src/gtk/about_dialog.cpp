#include "about_dialog.hpp"

namespace trellis::gtk {
namespace {

// The open About dialog, cleared by GTK when it is destroyed.
GtkWidget* openDialog = nullptr;

const char* textOrNull(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

GtkAboutDialog* existingOrNewDialog() {
  if (!openDialog) {
    openDialog = gtk_about_dialog_new();
    g_object_add_weak_pointer(G_OBJECT(openDialog), reinterpret_cast<gpointer*>(&openDialog));
    // Any answer (the close button, Escape) closes it.
    g_signal_connect(openDialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  }
  return GTK_ABOUT_DIALOG(openDialog);
}

}  // namespace

void showAboutDialog(GtkWindow* parent, const menu::AboutRecord& record) {
  GtkAboutDialog* dialog = existingOrNewDialog();
  gtk_about_dialog_set_program_name(dialog, textOrNull(record.name));
  gtk_about_dialog_set_version(dialog, textOrNull(record.version));
  gtk_about_dialog_set_copyright(dialog, textOrNull(record.copyright));
  gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), parent != nullptr);
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace trellis::gtk
