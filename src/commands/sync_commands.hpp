#pragma once

#include "errors/error.hpp"

namespace zendaro {

class Registry;

// The sync store: the outbox protocol of the push engine, per event and for the whole account,
// the cloud pull's batch apply, and the snapshot and pull cursors both engines read.
Status register_sync_commands(Registry& registry);

}  // namespace zendaro
