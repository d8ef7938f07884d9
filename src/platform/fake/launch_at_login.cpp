/*
 * Switches an in-memory flag and counts the switches; a set failure is answered first, so a failed
 * call changes neither the flag nor the counts.
 */
#include "platform/fake/launch_at_login.hpp"

namespace zendaro::platform {

Result<bool> FakeLaunchAtLogin::is_enabled() {
  if (failure) return fail(Error::io(*failure));
  return enabled;
}

Status FakeLaunchAtLogin::enable() {
  if (failure) return fail(Error::io(*failure));
  enabled = true;
  ++enables;
  return {};
}

Status FakeLaunchAtLogin::disable() {
  if (failure) return fail(Error::io(*failure));
  enabled = false;
  ++disables;
  return {};
}

}  // namespace zendaro::platform
