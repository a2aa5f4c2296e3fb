#include "gtk/file_drop.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <webkit2/webkit2.h>

#include "gtk/gobject.hpp"

namespace trellis::gtk {
namespace {

// Our handlers run before the web view's own (its handlers are the class
// handlers, run last); returning TRUE, or stopping the emission, keeps a file
// drag from the page.
//
// A new drag starts as Probing: the shell asks for its URI list and decides
// when the list arrives. Files: the shell owns the drag until it is dropped
// or abandoned. Page: the drag belongs to the web view.
enum class Phase { Probing, Files, Page };

struct FileDrop {
  std::function<void(DragDropEvent)> report;
  Ref<GdkDragContext> drag;  // the drag being handled; held so its address is not reused
  Phase phase = Phase::Page;
  bool over = false;    // the pointer is over the view
  bool inside = false;  // an Enter was reported and no Leave since
  std::vector<std::string> paths;
  PhysicalPosition position;
  guint pendingLeave = 0;

  ~FileDrop() { cancelLeave(); }

  // A leave of the previous drag still waiting is reported first.
  void start(GdkDragContext* context, Phase first) {
    if (pendingLeave) {
      cancelLeave();
      leave();
    }
    drag = retain(context);
    phase = first;
    over = false;
    inside = false;
    paths.clear();
  }
  bool handles(GdkDragContext* context) const { return drag.get() == context; }
  void cancelLeave() {
    if (pendingLeave) g_source_remove(pendingLeave);
    pendingLeave = 0;
  }
  void enter() {
    inside = true;
    report(DragDropEvent{DragDropKind::Enter, paths, position});
  }
  void leave() {
    inside = false;
    report(DragDropEvent{DragDropKind::Leave, {}, {}});
  }
};

GdkAtom uriListTarget() { return gdk_atom_intern_static_string("text/uri-list"); }

bool offersUriList(GdkDragContext* context) {
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next)
    if (GDK_POINTER_TO_ATOM(target->data) == uriListTarget()) return true;
  return false;
}

// A drag that starts in one of this process's web views is a page's own.
bool startsInWebView(GdkDragContext* context) {
  GtkWidget* source = gtk_drag_get_source_widget(context);
  return source && WEBKIT_IS_WEB_VIEW(source);
}

PhysicalPosition devicePosition(GtkWidget* view, gint x, gint y) {
  const int scale = gtk_widget_get_scale_factor(view);
  return PhysicalPosition{x * scale, y * scale};
}

// The local file paths among a URI list; other addresses are not files.
std::vector<std::string> filePaths(GtkSelectionData* selection) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(selection);
  for (gchar** uri = uris; uri && *uri; ++uri) {
    GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr));
    if (path) paths.emplace_back(path.get());
  }
  g_strfreev(uris);
  return paths;
}

gboolean onMotion(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto* drop = static_cast<FileDrop*>(data);
  if (!drop->handles(context)) {
    const bool mayBeFiles = offersUriList(context) && !startsInWebView(context);
    drop->start(context, mayBeFiles ? Phase::Probing : Phase::Page);
    if (mayBeFiles) gtk_drag_get_data(view, context, uriListTarget(), time);
  }
  drop->over = true;
  drop->position = devicePosition(view, x, y);
  switch (drop->phase) {
    case Phase::Page:
      return FALSE;
    case Phase::Probing:
      gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
      return TRUE;
    case Phase::Files:
      drop->cancelLeave();
      if (drop->inside)
        drop->report(DragDropEvent{DragDropKind::Over, {}, drop->position});
      else
        drop->enter();
      gdk_drag_status(context, GDK_ACTION_COPY, time);
      return TRUE;
  }
  return FALSE;
}

void onDataReceived(GtkWidget* view, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                    guint time, gpointer data) {
  auto* drop = static_cast<FileDrop*>(data);
  if (!drop->handles(context) || drop->phase != Phase::Probing) return;
  g_signal_stop_emission_by_name(view, "drag-data-received");
  drop->paths = filePaths(selection);
  if (drop->paths.empty()) {
    // Not files after all: the next motion goes to the page.
    drop->phase = Phase::Page;
    return;
  }
  drop->phase = Phase::Files;
  if (!drop->over) return;
  drop->enter();
  gdk_drag_status(context, GDK_ACTION_COPY, time);
}

gboolean reportLeave(gpointer data) {
  auto* drop = static_cast<FileDrop*>(data);
  drop->pendingLeave = 0;
  drop->leave();
  return G_SOURCE_REMOVE;
}

// GTK sends a leave before every drop too, so the leave is reported only if
// no drop follows at once.
void onLeave(GtkWidget* view, GdkDragContext* context, guint, gpointer data) {
  auto* drop = static_cast<FileDrop*>(data);
  if (!drop->handles(context) || drop->phase == Phase::Page) return;
  g_signal_stop_emission_by_name(view, "drag-leave");
  drop->over = false;
  if (drop->phase == Phase::Files && drop->inside && !drop->pendingLeave)
    drop->pendingLeave = g_idle_add(reportLeave, drop);
}

gboolean onDrop(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto* drop = static_cast<FileDrop*>(data);
  if (!drop->handles(context) || drop->phase == Phase::Page) return FALSE;
  drop->cancelLeave();
  const bool files = drop->phase == Phase::Files;
  if (files) drop->report(DragDropEvent{DragDropKind::Drop, drop->paths, devicePosition(view, x, y)});
  // A drag still being identified when it is dropped is declined, not handed to the page.
  gtk_drag_finish(context, files, FALSE, time);
  drop->start(nullptr, Phase::Page);
  return TRUE;
}

void freeFileDrop(gpointer data) { delete static_cast<FileDrop*>(data); }

}  // namespace

void attachFileDrop(GtkWidget* view, std::function<void(DragDropEvent)> report) {
  auto* drop = new FileDrop{};
  drop->report = std::move(report);
  g_object_set_data_full(G_OBJECT(view), "trellis-file-drop", drop, freeFileDrop);
  g_signal_connect(view, "drag-motion", G_CALLBACK(onMotion), drop);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(onDataReceived), drop);
  g_signal_connect(view, "drag-leave", G_CALLBACK(onLeave), drop);
  g_signal_connect(view, "drag-drop", G_CALLBACK(onDrop), drop);
}

}  // namespace trellis::gtk
