/* The start-up baseline: the least a WebKitGTK program does to show the
 * dashboard as the application does. One window of the main window's content
 * size, one web view on a persistent data store under the user's XDG folders,
 * the demo dashboard's certificate trusted for its host, and nothing else: no
 * menu, no page scripts, no custom scheme, no bridge.
 *
 * Quits when the window closes or on SIGTERM/SIGINT, like the application. */
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

#include "baseline_config.h"

#define BASELINE_FOLDER_NAME "larkspan-startup-baseline"
#define WINDOW_WIDTH 1200
#define WINDOW_HEIGHT 820

static gboolean quit_on_signal(gpointer unused) {
  (void)unused;
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

static WebKitWebsiteDataManager *create_data_manager(void) {
  gchar *data = g_build_filename(g_get_user_data_dir(), BASELINE_FOLDER_NAME, NULL);
  gchar *cache = g_build_filename(g_get_user_cache_dir(), BASELINE_FOLDER_NAME, NULL);
  WebKitWebsiteDataManager *manager = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
      WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data, "base-cache-directory", cache, NULL));

  /* Cookies persist beside the rest of the store, as in the application. */
  gchar *cookies = g_build_filename(data, "cookies.sqlite", NULL);
  g_mkdir_with_parents(data, 0700);
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager), cookies,
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  g_free(cookies);
  g_free(cache);
  g_free(data);
  return manager;
}

/* Trusts the dashboard's certificate for the dashboard's host only. */
static gboolean trust_dashboard_certificate(WebKitWebContext *context) {
  GError *error = NULL;
  GUri *address = g_uri_parse(kDashboardUrl, G_URI_FLAGS_NONE, &error);
  if (!address) {
    fprintf(stderr, "baseline: the dashboard address does not parse: %s\n", error->message);
    g_error_free(error);
    return FALSE;
  }
  GTlsCertificate *certificate = g_tls_certificate_new_from_pem(kCertificatePem, -1, &error);
  if (!certificate) {
    fprintf(stderr, "baseline: the certificate does not parse: %s\n", error->message);
    g_error_free(error);
    g_uri_unref(address);
    return FALSE;
  }
  webkit_web_context_allow_tls_certificate_for_host(context, certificate, g_uri_get_host(address));
  g_object_unref(certificate);
  g_uri_unref(address);
  return TRUE;
}

static WebKitWebContext *create_web_context(void) {
  WebKitWebsiteDataManager *manager = create_data_manager();
  WebKitWebContext *context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
  if (!trust_dashboard_certificate(context)) {
    g_object_unref(context);
    return NULL;
  }
  return context;
}

static void open_window(WebKitWebContext *context) {
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Larkspan start-up baseline");
  gtk_window_set_default_size(GTK_WINDOW(window), WINDOW_WIDTH, WINDOW_HEIGHT);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

  GtkWidget *view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), kDashboardUrl);
  gtk_widget_show_all(window);
}

int main(void) {
  gtk_init(NULL, NULL);
  WebKitWebContext *context = create_web_context();
  if (!context) return 1;
  g_unix_signal_add(SIGTERM, quit_on_signal, NULL);
  g_unix_signal_add(SIGINT, quit_on_signal, NULL);
  open_window(context);
  gtk_main();
  g_object_unref(context);
  return 0;
}
