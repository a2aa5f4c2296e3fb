// The GTK/WebKitGTK backend: the native application, the shared web context
// (data store, local scheme, bridge extension, trusted certificate) and windows.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <climits>
#include <map>
#include <unistd.h>

#include "gtk/about_dialog.hpp"
#include "gtk/gobject.hpp"
#include "gtk/menu_bar.hpp"
#include "gtk/window.hpp"
#include "platform/backend.hpp"
#include "trellis/bridge/request.hpp"
#include "trellis/menu/menu.hpp"
#include "trellis/paths.hpp"

namespace trellis::gtk {
namespace {

// Failures while starting the runtime carry the CreateRuntime kind; window failures in
// createWindow use CreateWebview instead.
Error runtimeError(std::string message) { return Error{"CreateRuntime", std::move(message)}; }

// Where a web context keeps its browsing data, and the proxy its network
// traffic goes through. Windows that agree on both share one context.
struct DataStore {
  std::string dataFolder;
  std::string cacheFolder;
  std::string proxy;  // empty: the system's settings
  // Member-wise ordering lets DataStore key contexts_, so windows with equal folders and proxy
  // share one web context.
  auto operator<=>(const DataStore&) const = default;
};

// The identifier-named user folders, unless the record names a folder of its
// own (a relative one is taken inside the application's data folder).
DataStore dataStoreFor(const WindowSettings& settings, const std::string& identifier) {
  const UserFolders folders = currentUserFolders(identifier);
  DataStore store{folders.data, folders.cache, {}};
  if (settings.dataDirectory) {
    const std::string& folder = *settings.dataDirectory;
    // For example, a record folder profile under data folder D gives D/profile with cache
    // D/profile/cache; an absolute folder is used as given.
    store.dataFolder = g_path_is_absolute(folder.c_str()) ? folder : folders.data + "/" + folder;
    store.cacheFolder = store.dataFolder + "/cache";
  }
  if (settings.proxyUrl) store.proxy = settings.proxyUrl->text;
  return store;
}

// Extensions load only from the folder beside the executable, never from a
// user-writable or environment-chosen place.
std::string webExtensionsDirectory() {
  char path[PATH_MAX];
  // One byte is kept free because readlink does not add a terminating NUL; on failure the result
  // is an empty string.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  path[length] = '\0';
  GCharPtr folder(g_path_get_dirname(path));
  return std::string(folder.get()) + "/web-extensions";
}

class GtkBackend final : public platform::Backend {
 public:
  ~GtkBackend() override { windows_.clear(); }

  std::expected<void, Error> createRuntime(const platform::RuntimeOptions& options, platform::Hooks hooks) override {
    hooks_ = std::move(hooks);
    // Stored before anything can fail, since parseCertificate and webContext read the certificate,
    // the identifier and the local scheme from options_.
    options_ = options;
    // gtk_init_check reports a missing display instead of aborting as gtk_init would.
    if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(runtimeError("cannot open the display"));
    g_set_application_name(options.productName.c_str());
    // The certificate is parsed before the first web context is made, so that context already
    // allows it.
    if (auto parsed = parseCertificate(); !parsed) return parsed;
    // The default data store is made now, so a failure here stops start-up.
    if (auto made = webContext(dataStoreFor(WindowSettings{}, options_.identifier)); !made)
      return std::unexpected(made.error());
    // GLib delivers these signals through the main loop, so the handler may run ordinary code
    // rather than only async-signal-safe functions.
    g_unix_signal_add(SIGTERM, onTerminationSignal, this);
    g_unix_signal_add(SIGINT, onTerminationSignal, this);
    g_unix_signal_add(SIGHUP, onTerminationSignal, this);
    return {};
  }

  std::optional<std::string> applicationName() const override {
    // GLib returns the program name when no application name was set, and may return null.
    const char* name = g_get_application_name();
    if (!name) return std::nullopt;
    return std::string(name);
  }

  std::expected<void, Error> installMenu(const menu::Menu& menu) override {
    // Only windows created after this call get a menu bar, because createWindow reads menu_ when
    // it builds the setup.
    menu_ = menu;
    return {};
  }

  std::expected<std::shared_ptr<Window>, Error> createWindow(const WindowSettings& settings,
                                                             const std::optional<Image>& icon,
                                                             const std::vector<std::string>& pageScripts,
                                                             const Window* parent) override {
    auto context = webContext(dataStoreFor(settings, options_.identifier));
    if (!context) return std::unexpected(Error{"CreateWebview", context.error().message});
    GtkShellWindow::Setup setup;
    // A parent of another window type, or a null parent, leaves the new window without a GTK
    // parent.
    if (const auto* parentWindow = dynamic_cast<const GtkShellWindow*>(parent))
      setup.parent = parentWindow->gtkWindow();
    setup.context = *context;
    setup.pageScripts = &pageScripts;
    setup.icon = icon;
    setup.localOrigin = options_.localScheme + "://localhost";
    if (menu_) {
      setup.menuBar = [this](GtkAccelGroup* accelerators, const std::shared_ptr<GtkShellWindow>& window) {
        // A weak pointer keeps the menu callbacks from holding the window alive; after the window
        // is gone, the hook receives null.
        std::weak_ptr<GtkShellWindow> weak = window;
        return buildMenuBar(*menu_, accelerators, [this, weak](const menu::Item& item) {
          if (hooks_.menuItem) hooks_.menuItem(item, weak.lock());
        });
      };
    }
    setup.bridgeCall = [this](const std::shared_ptr<GtkShellWindow>& window, bridge::Request request,
                              Responder::Send send) {
      if (hooks_.bridgeCall) hooks_.bridgeCall(window, std::move(request), std::move(send));
    };
    setup.destroyed = [this](const GtkShellWindow& window) { onWindowDestroyed(window); };
    setup.windowEvent = [this](const GtkShellWindow& window, const WindowEvent& event) {
      if (hooks_.windowEvent) hooks_.windowEvent(window, event);
    };

    auto window = GtkShellWindow::create(settings, std::move(setup));
    // A window without a web view is not added to windows_, so no scheme request can map to it.
    if (!window->webView()) return std::unexpected(Error{"CreateWebview", "the web view could not be created"});
    // Keyed by web view because a scheme request knows only its view.
    windows_.emplace(window->webView(), window);
    return window;
  }

  void showAbout(const menu::AboutRecord& about, const std::shared_ptr<Window>& parent) override {
    auto* window = dynamic_cast<GtkShellWindow*>(parent.get());
    showAboutDialog(window ? window->gtkWindow() : nullptr, about);
  }

  // The application installs no log output: both levels stay silent unless
  // G_MESSAGES_DEBUG=Trellis asks GLib to show them.
  void log(bool error, std::string_view message) override {
    // The message goes through %.*s, so it needs no terminating NUL and any percent signs in it
    // are not read as format directives.
    g_log("Trellis", error ? G_LOG_LEVEL_INFO : G_LOG_LEVEL_DEBUG, "%.*s", static_cast<int>(message.size()),
          message.data());
  }

  int run(std::function<void()> ready) override {
    ready_ = std::move(ready);
    // High priority makes ready run once, as soon as the loop starts and before default-priority
    // events; onReady then removes the source.
    g_idle_add_full(G_PRIORITY_HIGH, onReady, this, nullptr);
    running_ = true;
    gtk_main();
    running_ = false;
    return exitCode_;
  }

  void exit(int code) override {
    exitCode_ = code;
    // gtk_main_quit is called only inside a running loop; run returns the stored code when
    // gtk_main returns.
    if (running_ && gtk_main_level() > 0) gtk_main_quit();
  }

  // With mayBlock true this waits for an event when none is pending; with false it returns at
  // once.
  void iterate(bool mayBlock) override { g_main_context_iteration(nullptr, mayBlock); }

  void evaluate(Window& window, std::string body, std::function<void(ScriptResult)> done) override {
    auto* shellWindow = dynamic_cast<GtkShellWindow*>(&window);
    if (!shellWindow || !shellWindow->webView()) {
      done(std::unexpected(std::string("the window has no web view")));
      return;
    }
    // The callback is moved to the heap and its ownership passes to onEvaluated; -1 marks the body
    // as NUL-terminated.
    webkit_web_view_call_async_javascript_function(shellWindow->webView(), body.c_str(), -1, nullptr, nullptr,
                                                   nullptr, nullptr, onEvaluated,
                                                   new std::function<void(ScriptResult)>(std::move(done)));
  }

 private:
  std::expected<void, Error> parseCertificate() {
    if (!options_.certificate) return {};
    GError* rawError = nullptr;
    // adopt takes the new reference, and the GErrorPtr below frees the error on every path out.
    certificate_ = adopt(g_tls_certificate_new_from_pem(options_.certificate->pem.c_str(), -1, &rawError));
    GErrorPtr error(rawError);
    if (!certificate_)
      return std::unexpected(runtimeError("the trusted certificate does not parse: " +
                                          std::string(error ? error->message : "unknown error")));
    return {};
  }

  // The web context of a data store, made the first time a window asks for it.
  std::expected<WebKitWebContext*, Error> webContext(const DataStore& store) {
    // Contexts are looked up by value and never removed, so each distinct data store keeps one
    // context for the backend's lifetime.
    if (auto found = contexts_.find(store); found != contexts_.end()) return found->second.get();
    auto dataManager = adopt(WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", store.dataFolder.c_str(),
                     "base-cache-directory", store.cacheFolder.c_str(), nullptr)));
    auto context = adopt(webkit_web_context_new_with_website_data_manager(dataManager.get()));
    if (!context) return std::unexpected(runtimeError("the web context could not be created"));

    // Cookies persist beside the rest of the data store, so sessions survive a restart.
    const std::string cookies = store.dataFolder + "/cookies.sqlite";
    // The folder is made owner-only before the cookie file is named inside it.
    g_mkdir_with_parents(store.dataFolder.c_str(), 0700);
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(dataManager.get()),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    if (!store.proxy.empty()) {
      WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(store.proxy.c_str(), nullptr);
      webkit_website_data_manager_set_network_proxy_settings(dataManager.get(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                             proxy);
      // The data manager keeps its own copy of the proxy settings, so they are freed right away.
      webkit_network_proxy_settings_free(proxy);
    }

    webkit_web_context_set_web_extensions_directory(context.get(), webExtensionsDirectory().c_str());
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_WEB_BROWSER);

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
    // Registered on every new context, so each data store serves the local scheme; the handler
    // gets this backend as its data.
    webkit_web_context_register_uri_scheme(context.get(), options_.localScheme.c_str(), onSchemeRequest, this,
                                           nullptr);
    // Marking the scheme secure and CORS-enabled lets its pages count as secure contexts and take
    // part in cross-origin requests.
    webkit_security_manager_register_uri_scheme_as_secure(security, options_.localScheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, options_.localScheme.c_str());
    // The trusted certificate is allowed only for the host named beside it.
    if (certificate_)
      webkit_web_context_allow_tls_certificate_for_host(context.get(), certificate_.get(),
                                                        options_.certificate->host.c_str());
    // emplace hands the context reference to the map and returns the stored entry.
    return contexts_.emplace(store, std::move(context)).first->second.get();
  }

  std::shared_ptr<GtkShellWindow> windowOf(WebKitWebView* view) const {
    auto found = windows_.find(view);
    // A view not in windows_ yields null, which onSchemeRequest passes on to the hook.
    return found == windows_.end() ? nullptr : found->second;
  }

  void onWindowDestroyed(const GtkShellWindow& window) {
    for (auto it = windows_.begin(); it != windows_.end(); ++it) {
      // Matched by address with a linear walk, since the map is keyed by web view rather than by
      // window.
      if (it->second.get() != &window) continue;
      // Keep the object alive until this signal handler has returned.
      auto keep = it->second;
      windows_.erase(it);
      // The heap shared_ptr is deleted by releaseLater on an idle pass after this handler returns.
      g_idle_add_full(G_PRIORITY_DEFAULT, releaseLater, new std::shared_ptr<GtkShellWindow>(std::move(keep)),
                      nullptr);
      break;
    }
    // The hook still gets a live window, because the idle source holds a reference to it.
    if (hooks_.windowDestroyed) hooks_.windowDestroyed(window);
  }

  static gboolean releaseLater(gpointer data) {
    delete static_cast<std::shared_ptr<GtkShellWindow>*>(data);
    return G_SOURCE_REMOVE;
  }

  static void onEvaluated(GObject* view, GAsyncResult* result, gpointer data) {
    // Takes back ownership of the heap callback so it is freed on every return path.
    std::unique_ptr<std::function<void(ScriptResult)>> done(static_cast<std::function<void(ScriptResult)>*>(data));
    GError* rawError = nullptr;
    auto value = adopt(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &rawError));
    GErrorPtr error(rawError);
    if (!value) {
      (*done)(std::unexpected(std::string(error ? error->message : "script failed")));
      return;
    }
    // undefined has no JSON form, so it is reported as the text null.
    if (jsc_value_is_undefined(value.get())) {
      (*done)(std::string("null"));
      return;
    }
    // Indent 0 gives compact JSON; a null result also becomes null.
    GCharPtr json(jsc_value_to_json(value.get(), 0));
    (*done)(std::string(json ? json.get() : "null"));
  }

  static gboolean onReady(gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    if (self->ready_) self->ready_();
    return G_SOURCE_REMOVE;
  }

  static gboolean onTerminationSignal(gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    if (self->hooks_.terminate)
      self->hooks_.terminate();
    else
      self->exit(0);
    // Keeping the source means later signals are handled too.
    return G_SOURCE_CONTINUE;
  }

  static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    const std::shared_ptr<GtkShellWindow> window = self->windowOf(webkit_uri_scheme_request_get_web_view(request));
    const platform::SchemeResponse answer =
        self->hooks_.localScheme(window.get(), webkit_uri_scheme_request_get_uri(request));
    respond(request, answer);
  }

  static void respond(WebKitURISchemeRequest* request, const platform::SchemeResponse& answer) {
    // g_bytes_new copies the body, so the answer need not outlive the response.
    GBytesPtr bytes(g_bytes_new(answer.body.data(), answer.body.size()));
    auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    auto response = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(answer.body.size())));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), answer.reason.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : answer.headers) {
      soup_message_headers_append(headers, name.c_str(), value.c_str());
      // Names are matched case-insensitively, as HTTP header names are; the content type is also
      // set on the response itself.
      if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
        webkit_uri_scheme_response_set_content_type(response.get(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    // Finishing hands the response to WebKit; the local Refs then drop their own references.
    webkit_uri_scheme_request_finish_with_response(request, response.get());
  }

  platform::RuntimeOptions options_;
  platform::Hooks hooks_;
  Ref<GTlsCertificate> certificate_;
  std::map<DataStore, Ref<WebKitWebContext>> contexts_;
  std::optional<menu::Menu> menu_;
  // Strong references keep each window alive until its destroy signal removes it.
  std::map<WebKitWebView*, std::shared_ptr<GtkShellWindow>> windows_;
  std::function<void()> ready_;
  int exitCode_ = 0;
  bool running_ = false;
};

}  // namespace
}  // namespace trellis::gtk

namespace trellis::platform {
std::unique_ptr<Backend> createBackend() { return std::make_unique<gtk::GtkBackend>(); }
}  // namespace trellis::platform
