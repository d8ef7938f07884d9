#pragma once

#include "errors/error.hpp"

namespace zendaro {

class Registry;

// The sync store: the outbox protocol of the push engine, per event and for the whole account,
// and the cloud pull's batch apply.
Status register_sync_commands(Registry& registry);

}  // namespace zendaro
