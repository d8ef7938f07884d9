#pragma once

#include <string>
#include <string_view>

namespace zendaro::platform {

// The Content-Type of an embedded web file, by its extension.
std::string mime_type_for_path(std::string_view path);

}  // namespace zendaro::platform
