#pragma once

#include "app/testhost/control_answer.hpp"

#include <string_view>

namespace zendaro::platform {
class FakeUrlOpener;
class FakeWindowManager;
class MemoryKeychain;
}  // namespace zendaro::platform

namespace zendaro::testhost {

// The test host's control ops for what happens outside the page during a sign-in:
//   "opener.list"                    -> the addresses handed to the system browser, in order
//   "keychain.get"                   -> the stored refresh token, or null
//   "keychain.set" {token}           -> null; stores the token as a keyring already holding it would
//   "window.focus" {label, focused}  -> null; the window gains or loses the focus, as when the
//                                       person switches to or away from it
// Returns nullopt for any other op.
struct SigninFakes {
  platform::FakeUrlOpener& urls;
  platform::MemoryKeychain& keychain;
  platform::FakeWindowManager& windows;
};
ControlAnswer handle_signin_control(std::string_view op, const nlohmann::json& args, const SigninFakes& fakes);

}  // namespace zendaro::testhost
