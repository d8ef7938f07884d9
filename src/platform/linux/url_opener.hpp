#pragma once

#include <string>

#include "platform/url_opener.hpp"

namespace zendaro::platform {

// The system's default handler for http, https and mailto addresses.
class GioUrlOpener final : public UrlOpener {
 public:
  Status open(const std::string& url) override;
};

}  // namespace zendaro::platform
