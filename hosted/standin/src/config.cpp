/*
 * Builds the program's settings from a list of JSON files, starting from the defaults in the
 * Config structs. The files are first merged into one JSON object in list order. Values are then
 * copied out of it, secrets are loaded from the files it names, and a few limits are checked. The
 * first problem ends the load with a message, so a caller gets either a complete Config or an
 * error.
 */
#include "config.hpp"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace zendaro::hosted {
namespace {

using nlohmann::json;

// Any group or other permission bit rejects the file: 0640 & 077 leaves 040 and fails, while 0600
// leaves 0 and passes. Only trailing line breaks are stripped, so an editor's final newline does
// not become part of the secret, but spaces do.
std::expected<std::string, std::string> read_secret_file(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::unexpected("cannot read " + path);
  if ((info.st_mode & 077) != 0) {
    return std::unexpected(path + " must be readable by its owner only (mode 0600)");
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) return std::unexpected(path + " is empty");
  return text;
}

// Recurses only where both sides hold an object; scalars and arrays are replaced whole. A null
// also overwrites, so a later "port": null hides an earlier 6000 and take then leaves the default
// 54321.
void merge(json& into, const json& from) {
  for (const auto& [key, value] : from.items()) {
    if (value.is_object() && into.contains(key) && into[key].is_object()) {
      merge(into[key], value);
    } else {
      into[key] = value;
    }
  }
}

// An absent or null key leaves the default in out. The contains test must come first, because
// indexing a const json with a missing key is undefined. A value of the wrong type throws.
template <class T>
void take(const json& j, const char* key, T& out) {
  if (j.contains(key) && !j[key].is_null()) out = j[key].get<T>();
}

}  // namespace

std::expected<Config, std::string> load_config(const std::vector<std::string>& paths) {
  json merged = json::object();
  for (const auto& path : paths) {
    std::ifstream in(path);
    if (!in) return std::unexpected("cannot read configuration " + path);
    // With exceptions off, a syntax error yields a discarded value; a throw here would escape,
    // since the try block starts later.
    json j = json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::unexpected("configuration " + path + " is not a JSON object");
    merge(merged, j);
  }
  try {
    Config config;
    take(merged, "host", config.host);
    take(merged, "port", config.port);
    take(merged, "site_url", config.site_url);
    take(merged, "publishable_key", config.publishable_key);
    take(merged, "dev", config.dev);
    take(merged, "workers", config.workers);
    take(merged, "jwt_expiry_seconds", config.jwt_expiry_seconds);
    take(merged, "jwt_leeway_seconds", config.jwt_leeway_seconds);
    take(merged, "rest_checks_session", config.rest_checks_session);
    if (merged.contains("mail") && merged["mail"].is_object()) take(merged["mail"], "print_to", config.mail_print_to);
    if (config.site_url.empty()) config.site_url = "http://" + config.host + ":" + std::to_string(config.port);
    if (config.publishable_key.empty()) return std::unexpected("configuration lacks publishable_key");
    if (config.jwt_expiry_seconds < 60) return std::unexpected("jwt_expiry_seconds must be at least 60");

    for (const auto& [key, target] : {std::pair<const char*, std::string*>{"secret_key_file", &config.secret_key},
                                      {"jwt_secret_file", &config.jwt_secret}}) {
      if (!merged.contains(key)) return std::unexpected(std::string("configuration lacks ") + key);
      auto secret = read_secret_file(merged[key].get<std::string>());
      if (!secret) return std::unexpected(secret.error());
      *target = *secret;
    }
    // Counts bytes after the trailing line breaks are gone.
    if (config.jwt_secret.size() < 32) return std::unexpected("the JWT secret must have at least 32 characters");

    const json db = merged.value("database", json::object());
    const std::string socket_dir = db.value("socket_dir", "");
    const std::string db_port = std::to_string(db.value("port", 5432));
    const std::string dbname = db.value("dbname", "zendaro");
    // The empty test guards front(), which is undefined on an empty string. libpq takes a host
    // with a leading slash as a socket folder rather than a network name.
    if (socket_dir.empty() || socket_dir.front() != '/') {
      return std::unexpected("database.socket_dir must name the cluster's socket folder");
    }
    // Both connections share folder, port and database name, and differ only in user and password.
    for (const auto& [user_key, pw_key, target] :
         {std::tuple<const char*, const char*, PgConnInfo*>{"rest_user", "rest_password_file", &config.rest_db},
          {"admin_user", "admin_password_file", &config.admin_db}}) {
      auto password = read_secret_file(db.value(pw_key, ""));
      if (!password) return std::unexpected(password.error());
      *target = {{"host", socket_dir},        {"port", db_port},
                 {"dbname", dbname},          {"user", db.value(user_key, "")},
                 {"password", *password},     {"application_name", "zendaro-hosted-standin"},
                 {"client_encoding", "UTF8"}, {"options", "-c timezone=UTC"}};
    }

    // Without an auth section the empty object makes each take a no-op, so the AuthSettings
    // defaults stand.
    const json auth = merged.value("auth", json::object());
    AuthSettings& a = config.auth;
    take(auth, "signups_enabled", a.signups_enabled);
    take(auth, "password_min_length", a.password_min_length);
    take(auth, "otp_expiry_seconds", a.otp_expiry_seconds);
    take(auth, "otp_max_attempts", a.otp_max_attempts);
    take(auth, "email_cooldown_seconds", a.email_cooldown_seconds);
    take(auth, "refresh_reuse_seconds", a.refresh_reuse_seconds);
    take(auth, "flow_expiry_seconds", a.flow_expiry_seconds);
    take(auth, "recovery_expiry_seconds", a.recovery_expiry_seconds);
    take(auth, "bcrypt_cost", a.bcrypt_cost);
    take(auth, "allow_plain_pkce", a.allow_plain_pkce);
    take(auth, "auto_approve", a.auto_approve);
    // A configured list replaces the default hosts instead of adding to them.
    take(auth, "redirect_hosts", a.redirect_hosts);
    take(auth, "redirect_ports", a.redirect_ports);
    take(auth, "rate_token", a.rate_token);
    take(auth, "rate_refresh", a.rate_refresh);
    take(auth, "rate_verify", a.rate_verify);
    take(auth, "rate_signup", a.rate_signup);
    take(auth, "rate_email", a.rate_email);
    take(auth, "rate_feedback_device_hour", a.rate_feedback_device_hour);
    take(auth, "rate_feedback_hour", a.rate_feedback_hour);
    // The cost is an exponent: 10 means 1024 rounds and 15 means 32768, so each step doubles the
    // hashing time.
    if (a.bcrypt_cost < 4 || a.bcrypt_cost > 15) return std::unexpected("auth.bcrypt_cost must lie in 4..15");
    if (auth.contains("google_accounts")) {
      for (const auto& g : auth["google_accounts"]) {
        a.google_accounts.push_back({g.value("email", ""), g.value("full_name", ""),
                                     g.value("given_name", ""), g.value("picture", "")});
      }
    }
    return config;
  } catch (const json::exception& e) {
    return std::unexpected(std::string("configuration value of the wrong type: ") + e.what());
  }
}

}  // namespace zendaro::hosted
