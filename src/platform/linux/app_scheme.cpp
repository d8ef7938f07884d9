/*
 * Answers the pages' requests on the zendaro scheme. Each request is checked for the app host and
 * then takes one of two paths: embedded files are read and answered at once on the main thread,
 * while a local file is read by a GLib task on a worker thread and answered when its callback
 * returns to the main thread. Both paths end in the same response helper, and whatever cannot be
 * served becomes a 404.
 */
#include "platform/linux/app_scheme.hpp"

#include <optional>
#include <string>
#include <utility>

#include "platform/embedded_files.hpp"

namespace zendaro::platform {

namespace {

constexpr const char* kPngType = "image/png";

// The embedded files are held by reference, so they must outlive the web context; the route is a
// copy of its own.
struct SchemeSources {
  const EmbeddedFiles& files;
  LocalFileRoute local_files;
};

void respond(WebKitURISchemeRequest* request, int status, const char* reason, const std::string& body,
             const std::string& mime) {
  // Copies the body, so the caller's string may go away as soon as this returns. The unrefs below
  // drop only the references made here.
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void not_found(WebKitURISchemeRequest* request) {
  respond(request, 404, "Not Found", "Not found", "text/plain; charset=utf-8");
}

// The decoded "path" query parameter, or empty; "+" is a space, as URLSearchParams writes it.
std::string requested_file(const char* uri) {
  // The query stays percent-encoded until it is split at "&": path=/a%26b.png yields /a&b.png,
  // where decoding first would cut the name at the ampersand.
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED_QUERY, nullptr);
  if (!parsed) return {};
  std::string out;
  if (const char* query = g_uri_get_query(parsed)) {
    if (GHashTable* params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_WWW_FORM, nullptr)) {
      // The value belongs to the table, so it is copied out before the table is released.
      if (const auto* value = static_cast<const char*>(g_hash_table_lookup(params, "path"))) out = value;
      g_hash_table_unref(params);
    }
  }
  g_uri_unref(parsed);
  return out;
}

// One local-file read, done on a GLib worker thread: a slow disk or an odd file must never hold
// the main loop, where every window's pages and the tray are served.
struct LocalFileRead {
  LocalFileRoute route;
  std::string file;
  // Filled by the worker before it completes the task and read only in the callback after that, so
  // it needs no lock.
  std::optional<std::string> bytes;
};

void finish_local_file(GObject* source, GAsyncResult* result, gpointer) {
  auto* request = WEBKIT_URI_SCHEME_REQUEST(source);
  const auto* read = static_cast<const LocalFileRead*>(g_task_get_task_data(G_TASK(result)));
  // The route's refusal and a failed read look the same to the page: both are a 404.
  if (!read->bytes) {
    not_found(request);
    return;
  }
  respond(request, 200, "OK", *read->bytes, kPngType);
}

void serve_local_file(WebKitURISchemeRequest* request, const LocalFileRoute& route, std::string file) {
  // The task holds the request; its callback runs back on this (the main) thread.
  GTask* task = g_task_new(request, nullptr, finish_local_file, nullptr);
  // The route is copied into the task, and the whole record is deleted along with the task.
  g_task_set_task_data(task, new LocalFileRead{route, std::move(file), std::nullopt},
                       [](gpointer data) { delete static_cast<LocalFileRead*>(data); });
  g_task_run_in_thread(task, [](GTask* running, gpointer, gpointer data, GCancellable*) {
    auto* read = static_cast<LocalFileRead*>(data);
    // Runs off the main thread, and several requests may be in here at once, so the route must
    // cope with concurrent calls.
    read->bytes = read->route(read->file);
    g_task_return_boolean(running, TRUE);
  });
  // Drops only the creator's reference; the running task keeps itself alive until its callback is
  // done.
  g_object_unref(task);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& sources = *static_cast<const SchemeSources*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Only the one host: zendaro://app/.
  if (!uri || !g_str_has_prefix(uri, "zendaro://app/")) {
    not_found(request);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (path && std::string_view(path) == kLocalFileRoute) {
    std::string file = requested_file(uri);
    // A std::function may be empty, and calling it then would throw, so a missing route is
    // answered here.
    if (file.empty() || !sources.local_files) {
      not_found(request);
      return;
    }
    serve_local_file(request, sources.local_files, std::move(file));
    return;
  }
  // A missing path is treated as the root. A path with no embedded counterpart skips the read and
  // ends as a 404.
  auto embedded = embedded_path_for_request(path ? path : "/");
  auto file = embedded ? sources.files.read(*embedded) : std::nullopt;
  if (!file) {
    not_found(request);
    return;
  }
  respond(request, 200, "OK", file->bytes, file->mime_type);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const EmbeddedFiles& files, LocalFileRoute local_files) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "zendaro");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "zendaro");
  // WebKit owns this from the registration on and passes it to every request; the deleter given
  // with it frees it.
  auto* sources = new SchemeSources{files, std::move(local_files)};
  webkit_web_context_register_uri_scheme(context, "zendaro", serve, sources,
                                         [](gpointer data) { delete static_cast<SchemeSources*>(data); });
}

}  // namespace zendaro::platform
