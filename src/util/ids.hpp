#pragma once

#include <string>
#include <string_view>

namespace zendaro::ids {

// Random version-4 UUID, lower case with dashes.
std::string new_uuid_v4();
// 32 lower-case hex digits, the form SQL-made ids take.
std::string new_hex_id();
bool is_uuid(std::string_view text);
// First 8 characters for log lines; "none" for an empty id.
std::string short_id(std::string_view id);

}  // namespace zendaro::ids
