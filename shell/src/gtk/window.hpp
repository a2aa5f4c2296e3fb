// A GTK window holding a menu bar and one WebKit web view.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/backend.hpp"
#include "trellis/window_event.hpp"

namespace trellis::gtk {

class GtkShellWindow final : public Window, public std::enable_shared_from_this<GtkShellWindow> {
 public:
  struct Setup {
    WebKitWebContext* context = nullptr;
    const std::vector<std::string>* pageScripts = nullptr;
    std::optional<Image> icon;
    // Builds this window's menu bar, or null when no menu is installed.
    std::function<GtkWidget*(GtkAccelGroup*, const std::shared_ptr<GtkShellWindow>&)> menuBar;
    std::function<void(const std::shared_ptr<GtkShellWindow>&, bridge::Request, Responder::Send)> bridgeCall;
    std::function<void(const GtkShellWindow&)> destroyed;
    std::function<void(const GtkShellWindow&, const WindowEvent&)> windowEvent;
    std::string localOrigin;  // where application paths are served from
    GtkWindow* parent = nullptr;  // the window this one belongs to, if any
  };

  static std::shared_ptr<GtkShellWindow> create(const WindowSettings& settings, Setup setup);
  ~GtkShellWindow() override;

  WebKitWebView* webView() const { return webView_; }
  GtkWindow* gtkWindow() const { return GTK_WINDOW(window_); }

  std::string title() const override;
  void setTitle(const std::string& title) override;
  std::string currentUrl() const override;
  void close() override;
  void minimize() override;
  void toggleMaximize() override;
  void toggleFullscreen() override;
  bool isFullscreen() const override { return fullscreen_; }
  void edit(EditAction action) override;

 private:
  GtkShellWindow(std::string label, Setup setup);
  void build(const WindowSettings& settings);
  void applyWindowFlags(const WindowSettings& settings);
  void applySizeAndPlacement(const WindowSettings& settings);
  void applyWindowFunctions(const WindowSettings& settings);
  void createWebView(const WindowSettings& settings);
  void load(const WindowSettings& settings);

  static void onDestroy(GtkWidget*, gpointer self);
  static gboolean onZoomKey(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);

  Setup setup_;
  GtkWidget* window_ = nullptr;  // owned by GTK's toplevel list until destroyed
  WebKitWebView* webView_ = nullptr;
  bool fullscreen_ = false;
  bool maximized_ = false;
};

}  // namespace trellis::gtk
