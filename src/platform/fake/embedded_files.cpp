/*
 * Serves web files from a map in memory, with the MIME type taken from the path, not the contents.
 */
#include "platform/fake/embedded_files.hpp"

#include "platform/mime_types.hpp"

namespace zendaro::platform {

std::vector<std::string> MemoryEmbeddedFiles::paths() const {
  std::vector<std::string> out;
  // Map order, so the paths come out sorted.
  for (const auto& [path, bytes] : files_) out.push_back(path);
  return out;
}

std::optional<EmbeddedFile> MemoryEmbeddedFiles::read(std::string_view path) const {
  auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return EmbeddedFile{it->second, mime_type_for_path(path)};
}

}  // namespace zendaro::platform
