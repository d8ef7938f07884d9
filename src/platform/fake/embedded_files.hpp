#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/embedded_files.hpp"

namespace zendaro::platform {

// Web files from a map of path to contents, typed by their names as the real ones are.
class MemoryEmbeddedFiles final : public EmbeddedFiles {
 public:
  explicit MemoryEmbeddedFiles(const std::map<std::string, std::string>& files) : files_(files.begin(), files.end()) {}
  std::vector<std::string> paths() const override;
  std::optional<EmbeddedFile> read(std::string_view path) const override;

 private:
  std::map<std::string, std::string, std::less<>> files_;
};

}  // namespace zendaro::platform
