/*
 * Builds and drives one top-level GTK window that holds an optional menu bar above a WebKit web
 * view. Construction always goes through create, which makes the shared pointer first and then
 * calls build. build applies the window flags, creates the web view, packs the widgets, then sets
 * size, placement, icon, window-manager functions and the first page. Signal handlers receive the
 * raw object pointer. onDestroy nulls window_ and webView_, and every later public call checks
 * those pointers and does nothing once they are gone. The fullscreen_ and maximized_ flags follow
 * the window-state events.
 */
#include "gtk/window.hpp"

#include <algorithm>
#include <string_view>
#include <utility>
#include <variant>

#include "gtk/bridge_transport.hpp"
#include "gtk/file_drop.hpp"
#include "gtk/gobject.hpp"
#include "trellis/placement.hpp"

namespace trellis::gtk {
namespace {

// An application path is joined to the local origin after one leading slash is removed, so
// "/index.html" and "index.html" both become localOrigin + "/index.html". External and custom URLs
// pass through unchanged.
std::string windowAddress(const WindowUrl& url, const std::string& localOrigin) {
  struct Visitor {
    const std::string& localOrigin;
    std::string operator()(const ExternalUrl& external) const { return external.url.text; }
    std::string operator()(const CustomUrl& custom) const { return custom.url.text; }
    std::string operator()(const AppPath& app) const {
      std::string path = app.path;
      if (!path.empty() && path.front() == '/') path.erase(0, 1);
      return localOrigin + "/" + path;
    }
  };
  return std::visit(Visitor{localOrigin}, url);
}

// Uses the display's primary monitor, or the first monitor when none is marked primary.
GdkMonitor* primaryMonitor() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  return monitor ? monitor : gdk_display_get_monitor(display, 0);
}

// The work area of a monitor in application pixels (logical points).
LogicalRect workAreaOf(GdkMonitor* monitor) {
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return LogicalRect{double(area.x), double(area.y), double(area.width), double(area.height)};
}

// The space a window kept inside the screen leaves free, or nothing when it may overflow.
std::optional<ScreenMargin> overflowMargin(const std::optional<PreventOverflow>& setting) {
  if (!setting) return std::nullopt;
  if (const bool* keep = std::get_if<bool>(&*setting)) return *keep ? std::optional(ScreenMargin{}) : std::nullopt;
  return std::get<ScreenMargin>(*setting);
}

// What the window manager lets the user do with the window, when the record
// takes something away that GTK has no switch for (maximising, minimising).
std::optional<GdkWMFunction> windowFunctions(const WindowSettings& settings) {
  // When both maximising and minimising are allowed, nothing is returned and GTK's own resizable
  // and deletable switches are left to decide. For example, with maximizable false and the rest
  // true, the mask is MOVE | RESIZE | MINIMIZE | CLOSE.
  if (settings.maximizable && settings.minimizable) return std::nullopt;
  int functions = GDK_FUNC_MOVE;
  if (settings.resizable) functions |= GDK_FUNC_RESIZE;
  if (settings.minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (settings.maximizable) functions |= GDK_FUNC_MAXIMIZE;
  if (settings.closable) functions |= GDK_FUNC_CLOSE;
  return static_cast<GdkWMFunction>(functions);
}

void setIcon(GtkWindow* window, const Image& icon) {
  // Skips empty icons and buffers shorter than width × height × 4 bytes, so the pixbuf never reads
  // past the data. For example, a 16×16 icon needs at least 1024 bytes.
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() < std::size_t{icon.width} * icon.height * 4) return;
  // GdkPixbuf keeps RGBA non-premultiplied, rows top to bottom, like the icon;
  // the bytes stay in read-only data (no destroy function).
  auto pixbuf = adopt(gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                               static_cast<int>(icon.width), static_cast<int>(icon.height),
                                               static_cast<int>(icon.width * 4), nullptr, nullptr));
  gtk_window_set_icon(window, pixbuf.get());
}

// How much the engine slows a page that is not shown: "throttle" slows its
// timers, "suspend" also stops its animations, "disabled" does neither.
void applyBackgroundThrottling(WebKitSettings* webSettings, BackgroundThrottling policy) {
  const bool throttleTimers = policy != BackgroundThrottling::Disabled;
  const bool suspendAnimations = policy == BackgroundThrottling::Suspend;
  // Each listed feature identifier is matched against every feature this WebKit build reports. An
  // identifier the build does not know is simply never set.
  const std::pair<std::string_view, bool> wanted[] = {
      {"HiddenPageDOMTimerThrottling", throttleTimers},
      {"DOMTimersThrottling", throttleTimers},
      {"HiddenPageCSSAnimationSuspension", suspendAnimations},
  };
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    for (const auto& [identifier, enabled] : wanted)
      if (identifier == webkit_feature_get_identifier(feature))
        webkit_settings_set_feature_enabled(webSettings, feature, enabled);
  }
  // The feature list is released here, while each matched feature is handed straight to the
  // settings call inside the loop.
  webkit_feature_list_unref(features);
}

}  // namespace

// The constructor is private, so create is the only way in. This guarantees a shared owner exists
// before build uses shared_from_this and weak_from_this.
GtkShellWindow::GtkShellWindow(std::string label, Setup setup) : Window(std::move(label)), setup_(std::move(setup)) {}

GtkShellWindow::~GtkShellWindow() {
  if (!window_) return;
  // Handlers are disconnected before destroying, so the "destroy" signal raised by
  // gtk_widget_destroy does not run onDestroy and the destroyed callback on an object that is
  // mid-destruction.
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(window_);
}

std::shared_ptr<GtkShellWindow> GtkShellWindow::create(const WindowSettings& settings, Setup setup) {
  std::shared_ptr<GtkShellWindow> window(new GtkShellWindow(settings.label, std::move(setup)));
  // build must run after the shared pointer owns the object, because the menu-bar builder and the
  // bridge and drop callbacks take shared or weak references to it.
  window->build(settings);
  return window;
}

void GtkShellWindow::build(const WindowSettings& settings) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_signal_connect(window_, "destroy", G_CALLBACK(onDestroy), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(onWindowState), this);

  applyWindowFlags(settings);
  createWebView(settings);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  if (setup_.menuBar) {
    // The window takes its own reference to the accelerator group, so the local reference is
    // dropped after the menu bar has added its accelerators.
    GtkAccelGroup* accelerators = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(window_), accelerators);
    // The menu builder may return null, in which case only the web view is packed.
    if (GtkWidget* bar = setup_.menuBar(accelerators, shared_from_this()))
      gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    g_object_unref(accelerators);
  }
  // The web view expands to fill the space left below the menu bar.
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(webView_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), box);

  // Size and placement come after packing and before the window is shown, so the default size and
  // move apply to the first mapping.
  applySizeAndPlacement(settings);
  if (setup_.icon) setIcon(GTK_WINDOW(window_), *setup_.icon);
  if (settings.zoomHotkeysEnabled) g_signal_connect(window_, "key-press-event", G_CALLBACK(onZoomKey), this);
  // This realizes the window, so it must follow applyWindowFlags, where the RGBA visual for
  // transparency is chosen. A visual cannot be set after realization.
  applyWindowFunctions(settings);
  load(settings);

  if (settings.maximized) gtk_window_maximize(GTK_WINDOW(window_));
  if (settings.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window_));
  // Only the contents are shown here. Whether the window itself appears depends on
  // settings.visible.
  gtk_widget_show_all(box);
  if (settings.visible) {
    gtk_widget_show(window_);
    if (settings.focus) gtk_window_present(GTK_WINDOW(window_));
  }
  // Keyboard input goes to the page rather than the menu bar, even for a window that is not yet
  // shown.
  gtk_widget_grab_focus(GTK_WIDGET(webView_));
}

void GtkShellWindow::applyWindowFlags(const WindowSettings& settings) {
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, settings.title.c_str());
  gtk_window_set_resizable(window, settings.resizable);
  gtk_window_set_decorated(window, settings.decorations);
  gtk_window_set_deletable(window, settings.closable);
  gtk_window_set_keep_above(window, settings.alwaysOnTop);
  gtk_window_set_keep_below(window, settings.alwaysOnBottom);
  gtk_window_set_skip_taskbar_hint(window, settings.skipTaskbar);
  // The same flag hides the window from both the taskbar and the pager.
  gtk_window_set_skip_pager_hint(window, settings.skipTaskbar);
  if (setup_.parent) gtk_window_set_transient_for(window, setup_.parent);
  if (settings.windowClassname) {
    // The X11 class hint has no replacement in GTK 3; Wayland names windows by the program.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_window_set_wmclass(window, settings.windowClassname->c_str(), settings.windowClassname->c_str());
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  gtk_window_set_accept_focus(window, settings.focusable);
  // Focus on map is requested only when the window may take focus at all.
  gtk_window_set_focus_on_map(window, settings.focus && settings.focusable);
  if (settings.visibleOnAllWorkspaces) gtk_window_stick(window);
  if (settings.transparent) {
    // Without an RGBA visual, the window keeps the default visual, and app-paintable is still set.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_)))
      gtk_widget_set_visual(window_, visual);
    gtk_widget_set_app_paintable(window_, TRUE);
  }
  if (settings.theme) {
    GtkSettings* gtkSettings = gtk_settings_get_default();
    // This sets a process-wide GTK setting, so a theme given for one window affects every GTK
    // window in the process.
    g_object_set(gtkSettings, "gtk-application-prefer-dark-theme", *settings.theme == Theme::Dark, nullptr);
  }
}

void GtkShellWindow::applySizeAndPlacement(const WindowSettings& settings) {
  GtkWindow* window = GTK_WINDOW(window_);
  double width = clampToLimits(settings.width, settings.minWidth, settings.maxWidth);
  double height = clampToLimits(settings.height, settings.minHeight, settings.maxHeight);
  const std::optional<ScreenMargin> margin = overflowMargin(settings.preventOverflow);
  // The window is placed at the origin here only to shrink its size to fit the primary work area
  // less the margin. Its position is decided below.
  if (margin) {
    const LogicalRect kept =
        keepInside({0, 0, width, height}, workAreaOf(primaryMonitor()), margin->width, margin->height);
    width = kept.width;
    height = kept.height;
  }
  gtk_window_set_default_size(window, static_cast<int>(width), static_cast<int>(height));

  GdkGeometry hints{};
  int mask = 0;
  // A missing side of a min or max pair is filled with 0 or G_MAXSHORT, so only the side that was
  // given constrains the window.
  if (settings.minWidth || settings.minHeight) {
    hints.min_width = static_cast<int>(settings.minWidth.value_or(0));
    hints.min_height = static_cast<int>(settings.minHeight.value_or(0));
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (settings.maxWidth || settings.maxHeight) {
    hints.max_width = static_cast<int>(settings.maxWidth.value_or(G_MAXSHORT));
    hints.max_height = static_cast<int>(settings.maxHeight.value_or(G_MAXSHORT));
    mask |= GDK_HINT_MAX_SIZE;
  }
  if (mask) gtk_window_set_geometry_hints(window, nullptr, &hints, static_cast<GdkWindowHints>(mask));

  if (settings.center) {
    GdkMonitor* monitor = primaryMonitor();
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    // The work area is scaled to device pixels. For example, at scale 2 a 1920×1080 area becomes
    // 3840×2160. Only the logical position from the result is used to move the window.
    const int scale = gdk_monitor_get_scale_factor(monitor);
    // GDK reports application pixels; the placement rule works in device pixels.
    const PixelRect workArea{area.x * scale, area.y * scale, area.width * scale, area.height * scale};
    const CentredPosition position = centreOnWorkArea(width, height, workArea, scale);
    gtk_window_move(window, static_cast<int>(position.logicalX), static_cast<int>(position.logicalY));
  } else if (settings.x && settings.y) {
    LogicalRect placed{*settings.x, *settings.y, width, height};
    if (margin) {
      // The margin is kept against the monitor under the requested top-left corner, falling back
      // to the primary monitor when no monitor is found at that point.
      GdkMonitor* monitor = gdk_display_get_monitor_at_point(gdk_display_get_default(), static_cast<int>(placed.x),
                                                             static_cast<int>(placed.y));
      placed = keepInside(placed, workAreaOf(monitor ? monitor : primaryMonitor()), margin->width, margin->height);
    }
    gtk_window_move(window, static_cast<int>(placed.x), static_cast<int>(placed.y));
  }
}

// Window-manager properties are set on the native window, so it is made now,
// before it is shown.
void GtkShellWindow::applyWindowFunctions(const WindowSettings& settings) {
  const std::optional<GdkWMFunction> functions = windowFunctions(settings);
  if (!functions) return;
  gtk_widget_realize(window_);
  gdk_window_set_functions(gtk_widget_get_window(window_), *functions);
}

void GtkShellWindow::createWebView(const WindowSettings& settings) {
  auto content = adopt(webkit_user_content_manager_new());
  // Each page script runs in the top frame only, at document start, before the page's own scripts.
  if (setup_.pageScripts) {
    for (const std::string& source : *setup_.pageScripts) {
      WebKitUserScript* script =
          webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(content.get(), script);
      webkit_user_script_unref(script);
    }
  }

  // The web view takes its own references to the content manager and the settings, so the adopted
  // local references can be released when this method returns.
  auto webSettings = adopt(webkit_settings_new());
  webkit_settings_set_enable_javascript(webSettings.get(), !settings.javascriptDisabled);
  // No developer tools ship with the application, whatever the record asks.
  webkit_settings_set_enable_developer_extras(webSettings.get(), FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(webSettings.get(), FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(webSettings.get(), FALSE);
  if (settings.userAgent) webkit_settings_set_user_agent(webSettings.get(), settings.userAgent->c_str());
  if (settings.backgroundThrottling) applyBackgroundThrottling(webSettings.get(), *settings.backgroundThrottling);

  // The web context and ephemeral mode are construct-only properties, so they are passed to
  // g_object_new rather than set afterwards.
  webView_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", setup_.context, "user-content-manager",
                                          content.get(), "settings", webSettings.get(), "is-ephemeral",
                                          settings.incognito ? TRUE : FALSE, nullptr));
  if (settings.backgroundColor) {
    const Rgba& c = *settings.backgroundColor;
    // Channels from 0–255 are scaled to 0–1. For example, an alpha of 128 becomes about 0.502. An
    // explicit colour takes precedence over the transparent setting.
    const GdkRGBA color{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
    webkit_web_view_set_background_color(webView_, &color);
  } else if (settings.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(webView_, &clear);
  }

  // The bridge and drop callbacks hold only weak references, so events that arrive after the
  // window object is gone are dropped instead of reaching a freed object.
  std::weak_ptr<GtkShellWindow> weak = weak_from_this();
  attachBridge(webView_, [weak, forward = setup_.bridgeCall](bridge::Request request, Responder::Send send) {
    if (auto self = weak.lock(); self && forward) forward(self, std::move(request), std::move(send));
  });
  if (settings.dragDropEnabled) {
    attachFileDrop(GTK_WIDGET(webView_), [weak, report = setup_.windowEvent](DragDropEvent event) {
      if (auto self = weak.lock(); self && report) report(*self, WindowEvent{std::move(event)});
    });
  }
}

void GtkShellWindow::load(const WindowSettings& settings) {
  const std::string address = windowAddress(settings.url, setup_.localOrigin);
  webkit_web_view_load_uri(webView_, address.c_str());
}

void GtkShellWindow::onDestroy(GtkWidget*, gpointer data) {
  // GTK has destroyed the widgets, so both pointers are cleared before the callback runs, and
  // every later method call on this object turns into a no-op.
  auto* self = static_cast<GtkShellWindow*>(data);
  self->window_ = nullptr;
  self->webView_ = nullptr;
  if (self->setup_.destroyed) self->setup_.destroyed(*self);
}

// Control with "+" (or "="), "-" and "0" zoom the page in, out and back,
// as in a browser.
gboolean GtkShellWindow::onZoomKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  // Shift is masked out, so Ctrl+Shift+= (where "+" needs Shift) still counts. Any other modifier,
  // such as Alt together with Control, is not a zoom key.
  const GdkModifierType modifiers = static_cast<GdkModifierType>(
      event->state & gtk_accelerator_get_default_mod_mask() & ~GDK_SHIFT_MASK);
  if (modifiers != GDK_CONTROL_MASK || !self->webView_) return FALSE;
  // Each step multiplies or divides by 1.2 and is clamped to the range 0.3–5.0. For example, 1.0
  // becomes 1.2, then 1.44, and 0.35 zoomed out becomes 0.3 rather than 0.29.
  constexpr double kStep = 1.2, kSmallest = 0.3, kLargest = 5.0;
  const double zoom = webkit_web_view_get_zoom_level(self->webView_);
  switch (event->keyval) {
    case GDK_KEY_plus: case GDK_KEY_equal: case GDK_KEY_KP_Add:
      webkit_web_view_set_zoom_level(self->webView_, std::min(zoom * kStep, kLargest));
      // Returning TRUE stops the key from reaching the page. Other keys return FALSE and propagate
      // as usual.
      return TRUE;
    case GDK_KEY_minus: case GDK_KEY_KP_Subtract:
      webkit_web_view_set_zoom_level(self->webView_, std::max(zoom / kStep, kSmallest));
      return TRUE;
    case GDK_KEY_0: case GDK_KEY_KP_0:
      webkit_web_view_set_zoom_level(self->webView_, 1.0);
      return TRUE;
    default:
      return FALSE;
  }
}

gboolean GtkShellWindow::onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  // Both flags are overwritten from the new state on every event, not toggled.
  self->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  self->maximized_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  // Returning FALSE lets other handlers of this signal still run.
  return FALSE;
}

std::string GtkShellWindow::title() const {
  if (!window_) return {};
  const char* title = gtk_window_get_title(GTK_WINDOW(window_));
  return title ? title : "";
}

void GtkShellWindow::setTitle(const std::string& title) {
  if (window_) gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
}

std::string GtkShellWindow::currentUrl() const {
  if (!webView_) return {};
  const char* uri = webkit_web_view_get_uri(webView_);
  return uri ? uri : "";
}

void GtkShellWindow::close() {
  if (window_) gtk_window_close(GTK_WINDOW(window_));
}

void GtkShellWindow::minimize() {
  if (window_) gtk_window_iconify(GTK_WINDOW(window_));
}

void GtkShellWindow::toggleMaximize() {
  if (!window_) return;
  // The window counts as maximised if either the last state event or GTK's own query says so.
  if (maximized_ || gtk_window_is_maximized(GTK_WINDOW(window_)))
    gtk_window_unmaximize(GTK_WINDOW(window_));
  else
    gtk_window_maximize(GTK_WINDOW(window_));
}

void GtkShellWindow::toggleFullscreen() {
  if (!window_) return;
  // Fullscreen relies only on the flag kept by onWindowState.
  if (fullscreen_)
    gtk_window_unfullscreen(GTK_WINDOW(window_));
  else
    gtk_window_fullscreen(GTK_WINDOW(window_));
}

void GtkShellWindow::edit(EditAction action) {
  if (!webView_) return;
  static constexpr const char* kCommands[] = {
      WEBKIT_EDITING_COMMAND_UNDO, WEBKIT_EDITING_COMMAND_REDO,  WEBKIT_EDITING_COMMAND_CUT,
      WEBKIT_EDITING_COMMAND_COPY, WEBKIT_EDITING_COMMAND_PASTE, WEBKIT_EDITING_COMMAND_SELECT_ALL,
  };
  // The EditAction value indexes this table directly, so its values must run Undo, Redo, Cut,
  // Copy, Paste, SelectAll from zero.
  webkit_web_view_execute_editing_command(webView_, kCommands[static_cast<int>(action)]);
}

}  // namespace trellis::gtk
