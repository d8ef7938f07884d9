#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>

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
  Gateway(const Gateway&) = delete;
  Gateway& operator=(const Gateway&) = delete;

  std::expected<void, std::string> start();
  // Called on worker threads.
  HttpResponse handle(const HttpRequest& request);

  const Config& config() const { return config_; }
  WorkerDb& db();
  std::expected<void, PgError> reload_schema();
  std::shared_ptr<const SchemaCache> schema() const { return schema_.get(); }
  std::string mint_access_token(const std::string& user_id, const nlohmann::json& extra_claims,
                                int expires_in) const;

 private:
  HttpResponse route(const HttpRequest& request);
  HttpResponse handle_rest(const HttpRequest& request, std::string_view rest_path);
  HttpResponse handle_dev(const HttpRequest& request, std::string_view dev_path);
  std::expected<Caller, HttpResponse> rest_caller(const HttpRequest& request);
  std::expected<PgResult, PgError> run_as(const Caller& caller, const std::string& sql, const PgParams& params);

  Config config_;
  SchemaCacheHolder schema_;
};

HttpResponse pg_error_response(const PgError& error, Role role);
std::string short_id(std::string_view id);

}  // namespace zendaro::hosted
