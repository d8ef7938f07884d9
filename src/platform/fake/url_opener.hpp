#pragma once

#include <string>
#include <vector>

#include "platform/url_opener.hpp"

namespace zendaro::platform {

// Keeps the addresses it was asked to open; refuses the same ones the real opener refuses.
class FakeUrlOpener final : public UrlOpener {
 public:
  Status open(const std::string& url) override;
  std::vector<std::string> opened;
};

}  // namespace zendaro::platform
