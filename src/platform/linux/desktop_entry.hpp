#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace zendaro::platform {

inline constexpr std::string_view kUnableToChooseApp = "Unable to choose an app.";

// What an app picker's choice names as a program: a .desktop file gives the program its Exec
// line runs, looked up on PATH with its links resolved (the window probe reports processes by
// their resolved executable); any other path is answered as chosen. An entry that cannot be
// read, or whose program is not found, answers kUnableToChooseApp.
std::expected<std::string, std::string> program_of_choice(const std::string& chosen);

}  // namespace zendaro::platform
