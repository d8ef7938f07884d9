#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "config.hpp"
#include "http.hpp"
#include "pg.hpp"
#include "schema_cache.hpp"

namespace zendaro::hosted {

enum class Role { Anon, Authenticated };

// Who is calling, after the API key and the bearer token were checked.
struct Caller {
  Role role = Role::Anon;
  nlohmann::json claims = nlohmann::json::object();
  std::string user_id;
  std::string session_id;
};

// The database connections of one worker thread, opened on first use and reopened after a loss.
class WorkerDb {
 public:
  explicit WorkerDb(const Config& config) : config_(config) {}
  std::expected<PgConnection*, PgError> rest();
  std::expected<PgConnection*, PgError> admin();
  void drop_rest() { rest_.reset(); }
  void drop_admin() { admin_.reset(); }

 private:
  const Config& config_;
  std::optional<PgConnection> rest_;
  std::optional<PgConnection> admin_;
};

class Gateway {
 public:
  explicit Gateway(Config config);
  ~Gateway();
  Gateway(const Gateway&) = delete;
  Gateway& operator=(const Gateway&) = delete;

  std::expected<void, std::string> start();
  // Called on worker threads.
  HttpResponse handle(const HttpRequest& request);

  const Config& config() const { return config_; }
  WorkerDb& db();
  std::expected<void, PgError> reload_schema();
  std::shared_ptr<const SchemaCache> schema() const { return schema_.get(); }
  void clear_limits();
  std::string mint_access_token(const std::string& user_id, const nlohmann::json& extra_claims,
                                int expires_in) const;

 private:
  HttpResponse route(const HttpRequest& request);
  HttpResponse handle_rest(const HttpRequest& request, std::string_view rest_path);
  HttpResponse handle_dev(const HttpRequest& request, std::string_view dev_path);
  HttpResponse handle_auth(const HttpRequest& request, std::string_view auth_path);
  HttpResponse handle_functions(const HttpRequest& request, std::string_view function_path);
  HttpResponse handle_reset_page(const HttpRequest& request);
  HttpResponse google_authorize(const HttpRequest& request, PgConnection& conn);
  HttpResponse google_choose(const HttpRequest& request, PgConnection& conn);
  HttpResponse finish_google_choice(PgConnection& conn, const std::string& flow_id, const std::string& redirect_to,
                                    const FakeGoogleAccount& account);
  // The first failure of a per-minute limit for this route and client, or nothing.
  bool over_limit(const std::string& route, const std::string& client, int per_minute);
  std::expected<Caller, HttpResponse> rest_caller(const HttpRequest& request);
  std::expected<PgResult, PgError> run_as(const Caller& caller, const std::string& sql, const PgParams& params);
  // Prints committed mail where the configuration says (nothing when it names no place).
  void print_mail(const std::vector<std::string>& lines);

  Config config_;
  SchemaCacheHolder schema_;
  std::string dummy_password_hash_;  // lets unknown users cost one bcrypt like known ones
  std::mutex limits_mutex_;
  std::map<std::string, std::deque<std::int64_t>> limits_;
  std::mutex mail_mutex_;
  std::FILE* mail_out_ = nullptr;
};

HttpResponse pg_error_response(const PgError& error, Role role);
// Auth errors are built as {code, message}; this gives them the shape the caller's
// X-Supabase-Api-Version header asks for, and echoes that header.
void shape_auth_error(const HttpRequest& request, HttpResponse& response);
std::string short_id(std::string_view id);

}  // namespace zendaro::hosted
