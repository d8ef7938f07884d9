#pragma once

#include <memory>

#include "platform/keychain.hpp"

namespace zendaro::platform {

// The desktop's Secret Service (GNOME Keyring, KWallet, KeePassXC ...) through libsecret. Items
// go to the default collection, the user's login keyring, under the attributes "service" and
// "account". Calls block while the service is unreachable or waits for an unlock prompt.
std::shared_ptr<Keychain> make_secret_service_keychain();

}  // namespace zendaro::platform
