#pragma once

#include "registry/registry.hpp"

namespace zendaro {

// The first-run journey's progress and answers, and the privacy-consent check.
Status register_onboarding_commands(Registry& registry);

}  // namespace zendaro
