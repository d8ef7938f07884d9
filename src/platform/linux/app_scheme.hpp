#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zendaro::platform {

class EmbeddedFiles;

// The PNG bytes of a local file a page names by its full path, or none; the caller's rule decides
// which files a page may see (the active profile's cached app icons).
using LocalFileRoute = std::function<std::optional<std::string>(std::string_view path)>;

// The path of the local-file route; the file's full path goes in its "path" query parameter.
inline constexpr std::string_view kLocalFileRoute = "/local-file";

// zendaro://app/... serves the embedded web files, and zendaro://app/local-file?path=... what
// `local_files` answers, registered secure and CORS-enabled.
void register_app_scheme(WebKitWebContext* context, const EmbeddedFiles& files, LocalFileRoute local_files);

}  // namespace zendaro::platform
