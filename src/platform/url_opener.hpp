#pragma once

#include <string>
#include <string_view>

#include "errors/error.hpp"

namespace zendaro::platform {

// Only these schemes leave the app for the system's default handler; anything else could
// start an arbitrary local handler from a page.
bool is_openable_url(std::string_view url);

inline constexpr std::string_view kUrlNotAllowedText = "Only http, https and mailto addresses can be opened";

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Hands the address to the system; refuses anything is_openable_url refuses.
  virtual Status open(const std::string& url) = 0;
};

}  // namespace zendaro::platform
