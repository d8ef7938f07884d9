#pragma once

#include <string>
#include <string_view>

namespace zendaro {

// One log entry per line: every carriage return and line feed becomes one space.
std::string one_line(std::string_view text);

}  // namespace zendaro
