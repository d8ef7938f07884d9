/* The floor for the desktop figures: one GTK window with one WebKit view showing one page from
 * a custom scheme, with a bare postMessage echo, or a text node written by a 1 s interval (the
 * floor of the tracking CPU figures). Usage: minimal_webview ready|echo|tick */
#include <stdio.h>
#include <string.h>
#include <sys/time.h>
#include <webkit2/webkit2.h>

/* Shows one built-in page in a GTK window and prints the page's JSON messages to stdout, one per
   line. The query string picks the mode. In echo mode the page times 30 batches of 100 round trips
   and drops the first 5; multiplying a batch's milliseconds by 10 gives microseconds per trip, so
   5 ms becomes 50. Of the 25 sorted values, p50 is index 12 and p99 is index 24, the largest. */
static const char *page =
    "<!doctype html><html><head><meta charset=utf-8><title>minimal</title></head><body>"
    "<h1>minimal</h1><script>"
    "const post = (m) => window.webkit.messageHandlers.bench.postMessage(JSON.stringify(m));"
    "post({ kind: 'ready', at: performance.timeOrigin + performance.now() });"
    "if (location.search.includes('echo')) {"
    "  let answer; window.__echo = (t) => answer(t); const times = [];"
    "  (async () => { for (let b = 0; b < 30; b++) { const s = performance.now();"
    "    for (let i = 0; i < 100; i++) { const p = new Promise((d) => { answer = d; }); post({ kind: 'echo', id: i }); await p; }"
    "    if (b >= 5) times.push((performance.now() - s) * 10); }"
    "    times.sort((a, b) => a - b);"
    "    post({ kind: 'rtt', p50: times[Math.floor(times.length * 0.5)], p99: times[Math.floor(times.length * 0.99)] });"
    "  })(); }"
    "if (location.search.includes('tick')) {"
    "  const text = document.createTextNode('0'); document.body.appendChild(text); let n = 0;"
    "  setInterval(() => { text.data = String(++n); }, 1000); }"
    "</script></body></html>";

/* Each request on the scheme gets the same page, whatever its path. The stream borrows the static
   string, hence no destroy function, and the request holds its own reference, so ours is dropped
   here. */
static void serve(WebKitURISchemeRequest *request, gpointer data) {
  (void)data;
  GInputStream *stream = g_memory_input_stream_new_from_data(page, (gssize)strlen(page), NULL);
  webkit_uri_scheme_request_finish(request, stream, (gint64)strlen(page), "text/html");
  g_object_unref(stream);
}

static void on_message(WebKitUserContentManager *manager, WebKitJavascriptResult *result, gpointer data) {
  (void)manager;
  WebKitWebView *view = WEBKIT_WEB_VIEW(data);
  char *text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  /* Only echo requests contain this quoted word; the ready and rtt messages fall through to
     printing. The evaluated call resolves the promise the page is awaiting, which lets it send the
     next request. */
  if (strstr(text, "\"echo\"")) {
    GString *script = g_string_new("window.__echo(");
    g_string_append_printf(script, "'%s')", "x");
    webkit_web_view_evaluate_javascript(view, script->str, -1, NULL, NULL, NULL, NULL, NULL);
    g_string_free(script, TRUE);
  } else {
    printf("%s\n", text);
    /* Stdout is fully buffered when piped, and the main loop keeps running, so a reader would
       otherwise wait for the line. */
    fflush(stdout);
  }
  g_free(text);
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  const char *mode = argc > 1 ? argv[1] : "ready";
  WebKitWebContext *context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "bench", serve, NULL, NULL);
  WebKitUserContentManager *content = webkit_user_content_manager_new();
  WebKitWebView *view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, NULL));
  /* The signal detail must equal the handler name registered on the next line, or no message
     arrives here. */
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_message), view);
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 336, 618);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  char uri[64];
  /* The fixed part takes 23 characters, so a mode longer than 40 is cut off. */
  snprintf(uri, sizeof uri, "bench://app/index.html?%s", mode);
  webkit_web_view_load_uri(view, uri);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
