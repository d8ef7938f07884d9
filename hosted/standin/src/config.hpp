#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "pg.hpp"

namespace zendaro::hosted {

struct FakeGoogleAccount {
  std::string email;
  std::string full_name;
  std::string given_name;  // empty: the claim is left out
  std::string picture;
};

struct AuthSettings {
  bool signups_enabled = true;
  int password_min_length = 8;
  int otp_length = 6;
  int otp_expiry_seconds = 3600;
  int otp_max_attempts = 5;
  int email_cooldown_seconds = 60;
  int refresh_reuse_seconds = 10;
  int flow_expiry_seconds = 300;
  int recovery_expiry_seconds = 3600;
  int bcrypt_cost = 10;
  bool allow_plain_pkce = false;
  bool auto_approve = false;  // the fake Google chooser answers at once for a login_hint
  std::vector<std::string> redirect_hosts = {"localhost", "127.0.0.1", "[::1]"};
  std::vector<int> redirect_ports = {17865, 17866, 17867};
  std::vector<FakeGoogleAccount> google_accounts;
  // Requests per minute and client address.
  int rate_token = 30;
  int rate_refresh = 600;
  int rate_verify = 30;
  int rate_signup = 10;
  int rate_email = 10;
  int rate_feedback_device_hour = 5;
  int rate_feedback_hour = 20;
};

struct Config {
  std::string host = "127.0.0.1";
  int port = 54321;
  std::string site_url;  // defaults to http://host:port
  std::string publishable_key;
  std::string secret_key;
  std::string jwt_secret;
  PgConnInfo rest_db;
  PgConnInfo admin_db;
  bool dev = false;
  int workers = 4;
  int jwt_expiry_seconds = 3600;
  int jwt_leeway_seconds = 30;
  bool rest_checks_session = false;
  // Where each mail is also printed, one line per mail, for a person running the stand-in
  // (a file or /dev/fd/N); empty: mail only waits in the dev outbox.
  std::string mail_print_to;
  AuthSettings auth;
};

// Later files override earlier ones key by key. Secrets are read from the files the
// configuration names, which must not be readable by group or others.
std::expected<Config, std::string> load_config(const std::vector<std::string>& paths);

}  // namespace zendaro::hosted
