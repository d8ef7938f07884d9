#pragma once

#include "errors/error.hpp"

namespace zendaro {

class Registry;

// The workbook's journal notes: create, edit, delete and the day-range list.
Status register_workbook_notes_commands(Registry& registry);

}  // namespace zendaro
