// The About dialog: GTK's standard About window filled from the About record.
#pragma once

#include <functional>

#include <gtk/gtk.h>

#include "trellis/menu/about.hpp"
#include "trellis/menu/perform.hpp"

namespace trellis::gtk {

// Shows program name and version, and the copyright line only when the record
// has one; authors are never shown. One dialog at a time: while it is open,
// showing it again brings it to the front (with the latest parent and record).
void showAboutDialog(GtkWindow* parent, const menu::AboutRecord& record);

// The About action for the menu dispatcher: shows the dialog for `record`
// over the window that `parent` names at the time (null: no parent).
class AboutDialogPresenter final : public menu::AboutPresenter {
 public:
  AboutDialogPresenter(menu::AboutRecord record, std::function<GtkWindow*()> parent)
      : record_(std::move(record)), parent_(std::move(parent)) {}

  void showAbout() override { showAboutDialog(parent_ ? parent_() : nullptr, record_); }

 private:
  menu::AboutRecord record_;
  std::function<GtkWindow*()> parent_;
};

}  // namespace trellis::gtk
