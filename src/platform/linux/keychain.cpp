/*
 * Reads, stores and deletes passwords through libsecret's blocking calls. Each operation builds
 * its own Entry, opens it to reach the service, then makes one libsecret call with the entry's
 * attribute table and the shared schema. The keychain object itself keeps nothing between calls.
 * Failures up to the opened connection carry the stage Entry, failures of the call itself the
 * stage Operation.
 */
#include "platform/linux/keychain.hpp"

#include <libsecret/secret.h>

#include <fmt/format.h>

#include <string>

namespace zendaro::platform {

namespace {

// The freedesktop generic-password schema, matched by attributes only, so the item is the same
// one that other Secret Service tools show for this service and account.
const SecretSchema* password_schema() {
  static const SecretSchema schema = [] {
    // Value-initialising leaves the rest of the attribute array null, and the null name after
    // "account" ends the list for libsecret.
    SecretSchema s{};
    s.name = "org.freedesktop.Secret.Generic";
    // Without this flag the schema name would join the match, and items stored under another
    // schema name would be missed.
    s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

struct ErrorSlot {
  GError* error = nullptr;
  ~ErrorSlot() { g_clear_error(&error); }
  std::string message() const { return error && error->message ? error->message : "unknown failure"; }
};

KeychainFailure entry_failure(std::string message) { return {KeychainStage::Entry, std::move(message)}; }
KeychainFailure operation_failure(const ErrorSlot& slot) { return {KeychainStage::Operation, slot.message()}; }

// A handle on the item: the service connection plus the attributes that name it.
class Entry {
 public:
  Entry(std::string service, std::string account) : service_name_(std::move(service)), account_(std::move(account)) {
    // The table has no destroy functions and copies nothing: its values point into service_name_
    // and account_, so neither string may change while the entry is in use.
    attributes_ = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes_, const_cast<char*>("service"), service_name_.data());
    g_hash_table_insert(attributes_, const_cast<char*>("account"), account_.data());
  }
  ~Entry() {
    g_hash_table_unref(attributes_);
    if (service_) g_object_unref(service_);
  }
  // A copy's table would still point into the first entry's strings, and both destructors would
  // release the same references.
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;

  // Must succeed before service() is used, which is null until then. The reference obtained here
  // is released by the destructor.
  KeychainResult<void> open() {
    if (service_name_.empty() || account_.empty())
      return std::unexpected(entry_failure("service and account must not be empty"));
    ErrorSlot slot;
    service_ = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &slot.error);
    if (!service_) return std::unexpected(entry_failure(slot.message()));
    return {};
  }

  SecretService* service() const { return service_; }
  GHashTable* attributes() const { return attributes_; }
  // Account "ann" at service "mail" gives "ann (mail)".
  std::string label() const { return fmt::format("{} ({})", account_, service_name_); }

 private:
  std::string service_name_;
  std::string account_;
  GHashTable* attributes_ = nullptr;
  SecretService* service_ = nullptr;
};

class SecretServiceKeychain final : public Keychain {
 public:
  KeychainResult<std::optional<std::string>> read_password(std::string_view service,
                                                          std::string_view account) override {
    Entry entry{std::string(service), std::string(account)};
    if (auto opened = entry.open(); !opened) return std::unexpected(opened.error());
    ErrorSlot slot;
    SecretValue* value =
        secret_service_lookup_sync(entry.service(), password_schema(), entry.attributes(), nullptr, &slot.error);
    // A null value can mean a failure or a missing item, so the error is checked first; otherwise
    // a failed lookup would pass for "no password".
    if (slot.error) return std::unexpected(operation_failure(slot));
    // No error and no value: there is no such item.
    if (!value) return std::optional<std::string>{};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // Copied by length, before the unref below can free the bytes. An item with an empty secret
    // yields an empty string, which callers can tell from nullopt.
    std::optional<std::string> password{std::string(bytes ? bytes : "", bytes ? length : 0)};
    secret_value_unref(value);
    return password;
  }

  KeychainResult<void> write_password(std::string_view service, std::string_view account,
                                      std::string_view password) override {
    Entry entry{std::string(service), std::string(account)};
    if (auto opened = entry.open(); !opened) return std::unexpected(opened.error());
    // The length is passed because a string_view need not end in a zero byte.
    SecretValue* value = secret_value_new(password.data(), static_cast<gssize>(password.size()), "text/plain");
    ErrorSlot slot;
    const std::string label = entry.label();
    // Storing under the same attributes replaces the item's secret instead of adding a second one.
    const gboolean stored = secret_service_store_sync(entry.service(), password_schema(), entry.attributes(),
                                                      SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr,
                                                      &slot.error);
    secret_value_unref(value);
    if (!stored) return std::unexpected(operation_failure(slot));
    return {};
  }

  KeychainResult<void> delete_password(std::string_view service, std::string_view account) override {
    Entry entry{std::string(service), std::string(account)};
    if (auto opened = entry.open(); !opened) return std::unexpected(opened.error());
    ErrorSlot slot;
    // FALSE without an error means nothing matched, which is not a failure.
    secret_service_clear_sync(entry.service(), password_schema(), entry.attributes(), nullptr, &slot.error);
    if (slot.error) return std::unexpected(operation_failure(slot));
    return {};
  }
};

}  // namespace

std::shared_ptr<Keychain> make_secret_service_keychain() { return std::make_shared<SecretServiceKeychain>(); }

}  // namespace zendaro::platform
