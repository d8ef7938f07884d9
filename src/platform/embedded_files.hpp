#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zendaro::platform {

// The web app's files built into the program (ui/dist), by path relative to its root.
struct EmbeddedFile {
  std::string bytes;
  std::string mime_type;
};

class EmbeddedFiles {
 public:
  virtual ~EmbeddedFiles() = default;
  virtual std::vector<std::string> paths() const = 0;
  virtual std::optional<EmbeddedFile> read(std::string_view path) const = 0;
};

// Turns a request path ("/", "/assets/a.js", percent-escapes allowed) into an embedded path
// ("index.html", "assets/a.js"). None for paths that try to leave the root or are malformed.
std::optional<std::string> embedded_path_for_request(std::string_view request_path);

}  // namespace zendaro::platform
