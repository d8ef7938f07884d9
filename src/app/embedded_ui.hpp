#pragma once

#include "platform/embedded_files.hpp"

namespace zendaro {

// ui/dist as built into the program (a compressed GResource).
class EmbeddedUi final : public platform::EmbeddedFiles {
 public:
  std::vector<std::string> paths() const override;
  std::optional<platform::EmbeddedFile> read(std::string_view path) const override;
};

}  // namespace zendaro
