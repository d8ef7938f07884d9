#pragma once

#include <webkit2/webkit2.h>

namespace zendaro::platform {

class EmbeddedFiles;

// zendaro://app/... serves the embedded web files, registered secure and CORS-enabled.
void register_app_scheme(WebKitWebContext* context, const EmbeddedFiles& files);

}  // namespace zendaro::platform
