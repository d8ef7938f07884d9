/*
 * Takes each HTTP request from its path to an answer. handle() wraps route(), which checks size,
 * prefix and API key and then picks the REST, auth, functions or dev handler. For REST,
 * rest_caller() turns the bearer token into a Caller, a plan is made from the cached schema, and
 * run_as() executes it under that caller's role. Database connections belong to a thread, while
 * the schema cache, rate limits and mail stream are shared by all threads. start() has to succeed
 * before requests are served.
 */
#include "gateway.hpp"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "crypto.hpp"
#include "jwt.hpp"
#include "rest_query.hpp"
#include "util/log.hpp"

namespace zendaro::hosted {
namespace {

using nlohmann::json;

// Browsers compare this list with the headers a page wants to send. A client header that is
// missing here makes the cross-origin call fail in the browser before the real request is sent.
constexpr std::string_view kAllowHeaders =
    "authorization, apikey, content-type, x-client-info, x-supabase-api-version, prefer, accept, "
    "accept-profile, content-profile, range, x-retry-count";

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// Wall-clock time since the epoch, as the iat and exp claims need. The request timing in handle()
// uses the steady clock instead, which does not jump when the system time is set.
std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string_view role_name(Role role) { return role == Role::Authenticated ? "authenticated" : "anon"; }

// Order matters: 23503 (foreign key) and 23505 (duplicate) must be tested before the general class
// 23 rule, or they would answer 400 instead of 409. A 23502 (null value) does fall through to 400.
// Permission errors depend on the role, since an anonymous caller may still sign in (401) and a
// signed-in one is refused (403).
int status_for(const PgError& error, Role role) {
  const std::string& s = error.sqlstate;
  if (error.connection_lost) return 503;
  if (s == "23503" || s == "23505") return 409;
  if (s == "42501") return role == Role::Anon ? 401 : 403;
  if (s == "42P01" || s == "42883") return 404;
  if (s == "57014") return 500;
  // 54011: more columns than a row may hold, which only the request asked for.
  if (starts_with(s, "22") || starts_with(s, "23") || s == "42703" || s == "42P10" || s == "P0001" ||
      s == "21000" || s == "54011") {
    return 400;
  }
  if (starts_with(s, "08")) return 503;
  return 500;
}

// Browsers reach these by navigation or form posts, which cannot carry the key header.
bool is_browser_route(const HttpRequest& request) {
  return (request.method == "GET" && request.path == "/auth/v1/authorize") ||
         (request.method == "POST" && request.path == "/auth/v1/__google/choose") ||
         request.path == "/__dev/reset";
}

}  // namespace

// An id shorter than eight characters is returned whole, as substr clamps the length.
std::string short_id(std::string_view id) { return std::string(id.substr(0, 8)); }

// The body keeps the same four keys for every error. Empty detail and hint become JSON null rather
// than "", so a client can test them for presence.
HttpResponse pg_error_response(const PgError& error, Role role) {
  json body = {{"code", error.sqlstate},
               {"details", error.detail.empty() ? json(nullptr) : json(error.detail)},
               {"hint", error.hint.empty() ? json(nullptr) : json(error.hint)},
               {"message", error.message}};
  return HttpResponse::json(status_for(error, role), body);
}

// Replaces an unhealthy connection and opens one on first use. The pointer refers into rest_, so
// it is borrowed and must not be kept past a later rest() or drop_rest(). If opening fails, rest_
// stays empty and the next call tries again.
std::expected<PgConnection*, PgError> WorkerDb::rest() {
  if (rest_ && !rest_->healthy()) rest_.reset();
  if (!rest_) {
    auto conn = PgConnection::open(config_.rest_db);
    if (!conn) return std::unexpected(conn.error());
    rest_.emplace(std::move(*conn));
  }
  return &*rest_;
}

// Follows the same rules as rest(), but on a connection of its own, so the role and claims that
// run_as sets never apply to admin statements.
std::expected<PgConnection*, PgError> WorkerDb::admin() {
  if (admin_ && !admin_->healthy()) admin_.reset();
  if (!admin_) {
    auto conn = PgConnection::open(config_.admin_db);
    if (!conn) return std::unexpected(conn.error());
    admin_.emplace(std::move(*conn));
  }
  return &*admin_;
}

Gateway::Gateway(Config config) : config_(std::move(config)) {}

Gateway::~Gateway() {
  if (mail_out_) std::fclose(mail_out_);
}

// Does nothing unless start() opened a mail stream. The lock is held over the whole loop so that
// mails from two threads do not mix line by line, and the flush lets a reader see the mail at
// once.
void Gateway::print_mail(const std::vector<std::string>& lines) {
  if (!mail_out_ || lines.empty()) return;
  std::lock_guard lock(mail_mutex_);
  for (const auto& line : lines) {
    std::fputs(line.c_str(), mail_out_);
    std::fputc('\n', mail_out_);
  }
  std::fflush(mail_out_);
}

WorkerDb& Gateway::db() {
  // One WorkerDb for each thread, made on first use, so connections need no lock. Pointers
  // obtained from it must stay on the thread that asked for them.
  thread_local std::unique_ptr<WorkerDb> db;
  if (!db) db = std::make_unique<WorkerDb>(config_);
  return *db;
}

// The new cache is loaded in full before it replaces the old one, so a failed load leaves the
// previous schema in use. The start-up code, the dev reload and the table parking helpers all come
// through here.
std::expected<void, PgError> Gateway::reload_schema() {
  auto conn = db().admin();
  if (!conn) return std::unexpected(conn.error());
  auto cache = load_schema_cache(**conn);
  if (!cache) return std::unexpected(cache.error());
  schema_.set(std::move(*cache));
  return {};
}

// Fails early with a readable message if the catalog, either connection, bcrypt or the mail target
// does not work. It also fills schema_, dummy_password_hash_ and mail_out_. The connections opened
// here belong to the calling thread; other threads open theirs on first use.
std::expected<void, std::string> Gateway::start() {
  if (auto loaded = reload_schema(); !loaded) {
    return std::unexpected("cannot read the database catalog: " + loaded.error().message);
  }
  if (auto rest = db().rest(); !rest) {
    return std::unexpected("cannot connect the REST pool: " + rest.error().message);
  }
  auto conn = db().admin();
  if (!conn) return std::unexpected("cannot connect the auth pool: " + conn.error().message);
  // Hashed at the configured cost, so checking a password against this hash takes as much work as
  // against one stored with that cost.
  auto dummy = (*conn)->exec("SELECT extensions.crypt($1::text, extensions.gen_salt('bf', $2::int))",
                             {std::string("not a password of anyone"), std::to_string(config_.auth.bcrypt_cost)});
  if (!dummy) return std::unexpected("cannot hash with bcrypt: " + dummy.error().message);
  dummy_password_hash_ = dummy->text(0, 0);
  if (!config_.mail_print_to.empty()) {
    // /dev/fd/N is that descriptor itself, sharing its offset: opened anew, a file the starter
    // also writes to (not in append mode) would have the mail written over.
    const std::string_view fd_prefix = "/dev/fd/";
    const std::string& to = config_.mail_print_to;
    // Only a whole number after the prefix counts as a descriptor: "/dev/fd/3" does, while
    // "/dev/fd/" and "/dev/fd/3x" are opened as ordinary paths.
    if (to.starts_with(fd_prefix) && to.size() > fd_prefix.size() &&
        std::all_of(to.begin() + static_cast<std::ptrdiff_t>(fd_prefix.size()), to.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      // The copy made by dup belongs to mail_out_, so the fclose in the destructor leaves the
      // starter's own descriptor open.
      const int fd = ::dup(std::atoi(to.c_str() + fd_prefix.size()));
      if (fd >= 0) {
        mail_out_ = ::fdopen(fd, "a");
        // When fdopen fails it does not take over the descriptor, so it has to be closed here.
        if (!mail_out_) ::close(fd);
      }
    } else {
      mail_out_ = std::fopen(to.c_str(), "a");
    }
    // Catches all three ways to fail: dup, fdopen and fopen each leave mail_out_ null.
    if (!mail_out_) return std::unexpected("cannot open " + config_.mail_print_to + " to print mail on");
  }
  return {};
}

std::string Gateway::mint_access_token(const std::string& user_id, const json& extra_claims,
                                       int expires_in) const {
  const std::int64_t now = now_seconds();
  json claims = {{"iss", config_.site_url + "/auth/v1"},
                 {"sub", user_id},
                 {"aud", "authenticated"},
                 {"role", "authenticated"},
                 {"iat", now},
                 {"exp", now + expires_in}};
  // Applied last, so a caller's claims replace the defaults of the same name, including sub, role
  // and exp. With now at 1000 and expires_in at 3600, exp is 4600 unless it is overridden.
  for (const auto& [k, v] : extra_claims.items()) claims[k] = v;
  return sign_hs256(claims, config_.jwt_secret);
}

HttpResponse Gateway::handle(const HttpRequest& request) {
  const auto started = std::chrono::steady_clock::now();
  HttpResponse response = route(request);
  // Added after routing so that errors and preflights carry them too; without the origin header a
  // page could not read even the error message. Handlers may therefore assign their header list
  // freely, as the preflight does.
  response.headers.emplace_back("Access-Control-Allow-Origin", "*");
  response.headers.emplace_back("Access-Control-Expose-Headers", "content-range, x-supabase-api-version");
  if (response.status >= 500) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - started)
                        .count();
    log::error("[STANDIN] {} {} answered {} after {} ms", request.method, request.path,
               response.status, ms);
  }
  return response;
}

// The order of the checks is part of the behaviour: length, known prefix, preflight, dev setting,
// API key, and then the handler. Handlers can rely on the key having been checked, except for the
// routes in is_browser_route.
HttpResponse Gateway::route(const HttpRequest& request) {
  const std::string& path = request.path;
  const bool rest = starts_with(path, "/rest/v1/");
  const bool auth = starts_with(path, "/auth/v1/");
  const bool functions = starts_with(path, "/functions/v1/");
  const bool dev = starts_with(path, "/__dev/");
  if (request.target_size > kMaxTargetBytes) return HttpResponse::json(414, {{"message", "URI too long"}});
  if (!rest && !auth && !functions && !dev) {
    return HttpResponse::json(404, {{"message", "Not found"}});
  }
  // Answered before the key check because browsers send a preflight without the apikey header.
  // Asking for a key here would block every cross-origin call.
  if (request.method == "OPTIONS") {
    HttpResponse preflight = HttpResponse::empty(204);
    preflight.headers = {{"Access-Control-Allow-Methods", "GET, HEAD, POST, PATCH, OPTIONS"},
                         {"Access-Control-Allow-Headers", std::string(kAllowHeaders)},
                         {"Access-Control-Max-Age", "600"}};
    return preflight;
  }
  // The answer is the same as for an unknown path, so a server without the dev setting looks as if
  // it had no such routes.
  if (dev && !config_.dev) return HttpResponse::json(404, {{"message", "Not found"}});

  if (!is_browser_route(request)) {
    const std::string key = request.header("apikey");
    if (key.empty()) return HttpResponse::json(401, {{"message", "No API key found in request"}});
    const bool publishable = secure_equals(key, config_.publishable_key);
    const bool secret = secure_equals(key, config_.secret_key);
    if (!publishable && !secret) return HttpResponse::json(401, {{"message", "Invalid API key"}});
    // The publishable key is good for the other routes but not for the dev ones, and it gets the
    // same message as a wrong key.
    if (dev && !secret) return HttpResponse::json(401, {{"message", "Invalid API key"}});
  }

  // The numbers are the prefix lengths: 9 for "/rest/v1/" and "/auth/v1/", 14 for "/functions/v1/"
  // and 7 for "/__dev/". "/rest/v1/rpc/add" becomes "rpc/add". The views point into request.path,
  // so they are valid only while the request lives.
  if (rest) return handle_rest(request, std::string_view(path).substr(9));
  if (auth) {
    HttpResponse answer = handle_auth(request, std::string_view(path).substr(9));
    shape_auth_error(request, answer);
    return answer;
  }
  if (functions) return handle_functions(request, std::string_view(path).substr(14));
  // Has to come before handle_dev, which has no branch for "reset" and would answer 404.
  if (path == "/__dev/reset") return handle_reset_page(request);
  return handle_dev(request, std::string_view(path).substr(7));
}

void Gateway::clear_limits() {
  std::lock_guard lock(limits_mutex_);
  limits_.clear();
}

// Keeps a sliding 60-second window of hit times for each route and client, oldest first. With
// per_minute at 3 and hits at 100, 110 and 120, a call at 130 is refused; at 160 the hit from 100
// has left the window and the call passes. Refused calls are not recorded, so retrying does not
// prolong the wait. The counts are kept in memory and end with the process.
bool Gateway::over_limit(const std::string& route, const std::string& client, int per_minute) {
  const std::int64_t now = now_seconds();
  std::lock_guard lock(limits_mutex_);
  auto& hits = limits_[route + "|" + client];
  while (!hits.empty() && hits.front() <= now - 60) hits.pop_front();
  if (static_cast<int>(hits.size()) >= per_minute) return true;
  hits.push_back(now);
  return false;
}

// Works out who is asking. No authorization header, or the publishable key as the bearer token,
// means an anonymous caller; anything else must verify as a user token. On failure the error is a
// finished response that the caller can return as it is.
std::expected<Caller, HttpResponse> Gateway::rest_caller(const HttpRequest& request) {
  Caller caller;
  caller.claims = {{"role", "anon"}};
  std::string authorization = request.header("authorization");
  if (authorization.empty()) return caller;
  if (!starts_with(authorization, "Bearer ") && !starts_with(authorization, "bearer ")) {
    return std::unexpected(rest_error_response({401, "PGRST301", "Authorization header must be a bearer token", {}, {}}));
  }
  const std::string token = authorization.substr(7);
  // Has to come before verification, because a client without a session may send the publishable
  // key as its bearer token, and it would otherwise be judged as a user token.
  if (secure_equals(token, config_.publishable_key)) return caller;
  auto claims = verify_user_token(token, config_.jwt_secret, now_seconds(), config_.jwt_leeway_seconds);
  if (!claims) {
    // An expired token gets a code of its own, so a client can tell when to refresh from when the
    // token is no good at all.
    const bool expired = claims.error().problem == TokenProblem::Expired;
    return std::unexpected(
        rest_error_response({401, expired ? "PGRST303" : "PGRST301", claims.error().message, {}, {}}));
  }
  caller.role = Role::Authenticated;
  // Relies on verify_user_token accepting only tokens whose sub is a string; get would throw on
  // another type. The session id is optional and stays empty when absent.
  caller.user_id = (*claims)["sub"].get<std::string>();
  if (claims->contains("session_id") && (*claims)["session_id"].is_string()) {
    caller.session_id = (*claims)["session_id"].get<std::string>();
  }
  // Moved last, since sub and session_id are read from the claims just above.
  caller.claims = std::move(*claims);
  return caller;
}

// Runs a planned statement as the caller. The settings are made with is_local true, so they end
// with the transaction and the next request on this connection does not inherit the role or
// claims. They must be made inside the same transaction and before the statement, or it would run
// with the connection's own role.
std::expected<PgResult, PgError> Gateway::run_as(const Caller& caller, const std::string& sql,
                                                 const PgParams& params) {
  auto conn = db().rest();
  if (!conn) return std::unexpected(conn.error());
  PgConnection& c = **conn;
  auto result = in_transaction(c, [&]() -> std::expected<PgResult, PgError> {
    // The role is one of two fixed names, never taken from the token's text.
    auto set = c.exec(
        "SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
        "set_config('statement_timeout', '10s', true)",
        {std::string(role_name(caller.role)), caller.claims.dump()});
    if (!set) return std::unexpected(set.error());
    // Runs under the 10-second timeout set above. A statement that exceeds it is cancelled with
    // 57014, which status_for answers with 500.
    return c.exec(sql, params);
  });
  if (!result && result.error().connection_lost) db().drop_rest();
  return result;
}

HttpResponse Gateway::handle_rest(const HttpRequest& request, std::string_view rest_path) {
  // Only the public schema is served. A client that names no schema gets public, and any other
  // name is refused before the token is looked at.
  for (const char* profile_header : {"accept-profile", "content-profile"}) {
    const std::string profile = request.header(profile_header);
    if (!profile.empty() && profile != "public") {
      return rest_error_response({406, "PGRST106", "The schema must be one of the following: public", {}, {}});
    }
  }
  auto caller = rest_caller(request);
  if (!caller) return caller.error();

  if (caller->role == Role::Authenticated && config_.rest_checks_session) {
    auto conn = db().admin();
    if (!conn) return pg_error_response(conn.error(), caller->role);
    // Lets a deleted session end access before its token expires. Both ids must match, so a
    // session id of another user does not count. A token without a session id passes NULL, which
    // matches no row and gives 401. The lookup uses the admin connection, outside the caller's
    // role.
    auto live = (*conn)->exec(
        "SELECT 1 FROM auth.sessions WHERE id = $1::uuid AND user_id = $2::uuid",
        {caller->session_id.empty() ? std::optional<std::string>() : caller->session_id, caller->user_id});
    if (!live) {
      if (live.error().connection_lost) db().drop_admin();
      return pg_error_response(live.error(), caller->role);
    }
    if (live->rows() == 0) return rest_error_response({401, "PGRST301", "Session not found", {}, {}});
  }

  // Fetched once, so the table lookup and the planning in this request use the same cache even if
  // another thread reloads it meanwhile.
  const auto schema = schema_.get();
  const Prefer prefer = parse_prefer(request.header("prefer"));

  if (starts_with(rest_path, "rpc/")) {
    if (request.method != "POST") {
      return rest_error_response({405, "PGRST101", "Only POST is supported for function calls", {}, {}});
    }
    auto plan = plan_call(*schema, std::string(rest_path.substr(4)), request.body);
    if (!plan) return rest_error_response(plan.error());
    auto result = run_as(*caller, plan->statement.sql, plan->statement.params);
    if (!result) return pg_error_response(result.error(), caller->role);
    // A void function has no value to send and gets 204, while a function that returned NULL or no
    // row gets 200 with the JSON text null.
    if (plan->kind == ReturnKind::Void) return HttpResponse::empty(204);
    if (result->rows() == 0 || result->is_null(0, 0)) return HttpResponse::json_text(200, "null");
    return HttpResponse::json_text(200, result->text(0, 0));
  }

  const std::string table_name(rest_path);
  const auto table = schema->tables.find(table_name);
  // A slash would mean a deeper path, which no table route has. Only names found in the cache go
  // further, so an unknown table is answered without touching the database.
  if (table_name.find('/') != std::string::npos || table == schema->tables.end()) {
    return rest_error_response(
        {404, "PGRST205", fmt::format("Could not find the table 'public.{}' in the schema cache", table_name), {}, {}});
  }
  const bool want_object = request.header("accept").find("application/vnd.pgrst.object+json") != std::string::npos;

  // The JSON array text as PostgreSQL rendered it, or the single object it holds.
  const auto rows_body = [&](const std::string& array_text, long long rows, int status) {
    if (!want_object) return HttpResponse::json_text(status, array_text);
    if (rows != 1) {
      return rest_error_response({406, "PGRST116", "Cannot coerce the result to a single JSON object",
                                  fmt::format("The result contains {} rows", rows), {}});
    }
    // With exactly one row the outermost braces are the first '{' and the last '}', so braces in
    // nested values or strings do no harm. For [{"id":1}] they are at 1 and 8, which gives
    // {"id":1}.
    const auto open = array_text.find('{');
    const auto close = array_text.rfind('}');
    return HttpResponse::json_text(status, array_text.substr(open, close - open + 1));
  };

  // HEAD answers what GET would, without the body, so a head count reads Content-Range.
  if (request.method == "GET" || request.method == "HEAD") {
    auto plan = plan_read(table->second, request.query, prefer);
    if (!plan) return rest_error_response(plan.error());
    auto result = run_as(*caller, plan->statement.sql, plan->statement.params);
    if (!result) return pg_error_response(result.error(), caller->role);
    // The read statement returns one row: the JSON array, the number of rows on the page and, only
    // when a count was asked for, the total in the third column.
    const long long rows = std::stoll(result->text(0, 1));
    const std::optional<long long> total =
        plan->counted ? std::optional<long long>(std::stoll(result->text(0, 2))) : std::nullopt;
    const std::string total_text = total ? std::to_string(*total) : "*";
    HttpResponse response;
    // Can only be known when the total was counted. An offset of 50 with 20 rows is refused, while
    // an offset equal to the total is a valid empty page.
    if (total && plan->offset > *total) {
      response = rest_error_response(
          {416, "PGRST103", "Requested range not satisfiable",
           fmt::format("An offset of {} was requested, but there are only {} rows.", plan->offset, *total), {}});
    } else {
      // A counted page that holds less than the total is partial content.
      response = rows_body(result->text(0, 0), rows, total && rows < *total ? 206 : 200);
    }
    response.headers.emplace_back(
        "Content-Range", rows > 0 && response.status < 400
                             ? fmt::format("{}-{}/{}", plan->offset, plan->offset + rows - 1, total_text)
                             : fmt::format("*/{}", total_text));
    // Cleared last, so that the status and Content-Range are worked out just as for GET.
    if (request.method == "HEAD") response.body.clear();
    return response;
  }
  if (request.method == "POST" || request.method == "PATCH") {
    const bool insert = request.method == "POST";
    auto plan = insert ? plan_insert(table->second, request.query, prefer, request.body)
                       : plan_update(table->second, request.query, prefer, request.body);
    if (!plan) return rest_error_response(plan.error());
    const int done = insert ? 201 : (prefer.representation ? 200 : 204);
    // An empty statement means the plan found nothing to write, so the request succeeds without
    // going to the database.
    if (plan->sql.empty()) return prefer.representation ? HttpResponse::json_text(done, "[]") : HttpResponse::empty(insert ? 201 : 204);
    auto result = run_as(*caller, plan->sql, plan->params);
    if (!result) return pg_error_response(result.error(), caller->role);
    if (!prefer.representation) return HttpResponse::empty(done);
    const std::string text = result->text(0, 0);
    // The write result carries no separate row count here, so the rows are counted from the JSON
    // itself. The last argument turns off exceptions: text that does not parse counts as 0 rows.
    const auto parsed = json::parse(text, nullptr, false);
    return rows_body(text, parsed.is_array() ? static_cast<long long>(parsed.size()) : 0, done);
  }
  // Reached by DELETE, PUT and other methods, but only for a table that exists; an unknown table
  // has already been answered with 404.
  return rest_error_response({405, "PGRST101", fmt::format("{} is not supported here", request.method), {}, {}});
}

}  // namespace zendaro::hosted
