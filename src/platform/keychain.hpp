#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zendaro::platform {

// Where a keychain step failed. Callers word their answers by stage, so a backend reports a
// missing item as a value (none / success), never as a failure.
enum class KeychainStage {
  Entry,      // the item's handle could not be made: bad names, or no keychain service reachable
  Operation,  // the keychain refused or failed the read, write or delete itself
};

struct KeychainFailure {
  KeychainStage stage;
  // The keychain's own description. It never contains the secret.
  std::string message;
};

template <class T>
using KeychainResult = std::expected<T, KeychainFailure>;

// The system keychain: one password per (service, account). Calls may block for as long as the
// keychain takes (a locked keyring waiting for a prompt, a bus that does not answer); callers
// bound the wait themselves.
class Keychain {
 public:
  virtual ~Keychain() = default;

  // The stored password, or none when no such item exists.
  virtual KeychainResult<std::optional<std::string>> read_password(std::string_view service,
                                                                  std::string_view account) = 0;
  // Creates the item, or replaces its password when it exists.
  virtual KeychainResult<void> write_password(std::string_view service, std::string_view account,
                                              std::string_view password) = 0;
  // Succeeds when the item was deleted and when there was none.
  virtual KeychainResult<void> delete_password(std::string_view service, std::string_view account) = 0;
};

}  // namespace zendaro::platform
