#pragma once

#include <filesystem>

#include "errors/error.hpp"

namespace zendaro::db {

// Refuses to open a root database that is empty (or missing, which opens as empty) or has no
// `canonical_identity` table while its ".bak" copy or the "profiles" folder beside it shows an
// earlier installation: opening it would refresh the backup with the empty file and build a new
// identity over the user's. Looks only; nothing on disk is changed. A true first start passes.
Status refuse_replaced_root(const std::filesystem::path& root_path);

}  // namespace zendaro::db
