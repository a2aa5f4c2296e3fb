/* The round-trip baseline: WebKit's own fastest native round trip. A tiny page
 * calls a script-message handler with reply, which answers every message with
 * a fixed string at once; the shared page loop times the sequential calls.
 *
 * Usage: larkspan_roundtrip_baseline [--calls N] [--warmup N]
 * Prints one JSON line: {"program": "baseline", "calls", "totalMs", "medianUs", ...}. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

#include "loop_script.h"

/* The same name is the signal detail and the registration name in main, and it is spliced into
   SEND_EXPRESSION, so changing it here keeps all three in step. */
#define HANDLER_NAME "bench"
#define FIXED_ANSWER "Hello, bench! You've been greeted from C++!"
#define PAGE_HTML "<!doctype html><html><head><title>bench</title></head><body></body></html>"
/* Adjacent literals join at compile time into
   window.webkit.messageHandlers.bench.postMessage("x"), which start_loop makes the page's send
   function. */
#define SEND_EXPRESSION "window.webkit.messageHandlers." HANDLER_NAME ".postMessage(\"x\")"
#define TIME_LIMIT_SECONDS 300

/* State shared by every callback through one pointer to main's local: started keeps the loop from
   starting twice, and status becomes the exit code. */
typedef struct {
  long calls;
  long warmup;
  gboolean started;
  int status;
} Bench;

/* Answers each message at once with the fixed string, created in the message's own script context;
   returning TRUE tells WebKit the reply is handled here. */
static gboolean answer_message(WebKitUserContentManager *manager, JSCValue *message, WebKitScriptMessageReply *reply,
                               gpointer unused) {
  (void)manager;
  (void)unused;
  JSCValue *answer = jsc_value_new_string(jsc_value_get_context(message), FIXED_ANSWER);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

static void on_loop_finished(GObject *view, GAsyncResult *result, gpointer data) {
  Bench *bench = data;
  GError *error = NULL;
  JSCValue *value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!value) {
    fprintf(stderr, "roundtrip baseline: the page loop failed: %s\n", error->message);
    g_error_free(error);
    bench->status = 1;
  } else {
    /* With indent 0 the result is one line; dropping its leading brace splices in the program key,
       so {"calls": 3000, ...} prints as {"program": "baseline", "calls": 3000, ...}. */
    char *json = jsc_value_to_json(value, 0);
    /* The loop's object, with the program's name put in front. */
    printf("{\"program\": \"baseline\", %s\n", json && json[0] == '{' ? json + 1 : "\"error\": \"no result\"}");
    fflush(stdout);
    g_free(json);
    g_object_unref(value);
  }
  /* Quitting on failure as well lets main return the status set above. */
  gtk_main_quit();
}

static void start_loop(WebKitWebView *view, Bench *bench) {
  /* The function body declares send, calls and warmup ahead of the shared loop script, e.g. const
     calls = 3000; const warmup = 300; with the defaults. */
  gchar *body = g_strdup_printf("const send = () => %s;\nconst calls = %ld;\nconst warmup = %ld;\n%s",
                                SEND_EXPRESSION, bench->calls, bench->warmup, kRoundtripLoopScript);
  webkit_web_view_call_async_javascript_function(view, body, -1, NULL, NULL, NULL, NULL, on_loop_finished, bench);
  g_free(body);
}

static void on_load_changed(WebKitWebView *view, WebKitLoadEvent event, gpointer data) {
  Bench *bench = data;
  /* Only the first finished load starts the loop; other load events and any later finish are
     ignored. */
  if (event != WEBKIT_LOAD_FINISHED || bench->started) return;
  bench->started = TRUE;
  start_loop(view, bench);
}

static gboolean give_up(gpointer data) {
  Bench *bench = data;
  fprintf(stderr, "roundtrip baseline: no result within %d s\n", TIME_LIMIT_SECONDS);
  bench->status = 1;
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

/* Reads "--calls N" and "--warmup N"; false on anything else. */
static gboolean parse_arguments(int argc, char **argv, Bench *bench) {
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 >= argc) return FALSE;
    char *end = NULL;
    long value = strtol(argv[i + 1], &end, 10);
    /* Rejects empty or trailing text, zero, negatives and anything over ten million: "12x" and "0"
       both fail. */
    if (*end != '\0' || value < 1 || value > 10000000) return FALSE;
    if (strcmp(argv[i], "--calls") == 0)
      bench->calls = value;
    else if (strcmp(argv[i], "--warmup") == 0)
      bench->warmup = value;
    else
      return FALSE;
  }
  return TRUE;
}

int main(int argc, char **argv) {
  Bench bench = {.calls = 3000, .warmup = 300, .started = FALSE, .status = 0};
  if (!parse_arguments(argc, argv, &bench)) {
    fprintf(stderr, "usage: %s [--calls N] [--warmup N]\n", argv[0]);
    return 2;
  }
  gtk_init(NULL, NULL);

  WebKitUserContentManager *content = webkit_user_content_manager_new();
  /* The handler name is the detail, so only messages to that handler reach answer_message. */
  g_signal_connect(content, "script-message-with-reply-received::" HANDLER_NAME, G_CALLBACK(answer_message), NULL);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, HANDLER_NAME, NULL);

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  GtkWidget *view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, NULL));
  g_object_unref(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &bench);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), PAGE_HTML, NULL);
  gtk_widget_show_all(window);

  /* Bounds the whole run: if the loop never answers, give_up sets status 1 and quits. */
  g_timeout_add_seconds(TIME_LIMIT_SECONDS, give_up, &bench);
  gtk_main();
  return bench.status;
}
