#include "platform/linux/app_scheme.hpp"

#include <string>

#include "platform/embedded_files.hpp"

namespace zendaro::platform {

namespace {
void respond(WebKitURISchemeRequest* request, int status, const char* reason, const std::string& body,
             const std::string& mime) {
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

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& files = *static_cast<const EmbeddedFiles*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Only the one host: zendaro://app/.
  if (!uri || !g_str_has_prefix(uri, "zendaro://app/")) {
    respond(request, 404, "Not Found", "Not found", "text/plain; charset=utf-8");
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto embedded = embedded_path_for_request(path ? path : "/");
  auto file = embedded ? files.read(*embedded) : std::nullopt;
  if (!file) {
    respond(request, 404, "Not Found", "Not found", "text/plain; charset=utf-8");
    return;
  }
  respond(request, 200, "OK", file->bytes, file->mime_type);
}
}  // namespace

void register_app_scheme(WebKitWebContext* context, const EmbeddedFiles& files) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "zendaro");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "zendaro");
  webkit_web_context_register_uri_scheme(context, "zendaro", serve, const_cast<EmbeddedFiles*>(&files), nullptr);
}

}  // namespace zendaro::platform
