// Test and development helpers: only with --dev, and only with the secret key.
#include <fmt/format.h>

#include "crypto.hpp"
#include "gateway.hpp"
#include "jwt.hpp"
#include "util/ids.hpp"

namespace zendaro::hosted {
namespace {

using nlohmann::json;

// Tables a test may take away and bring back, to see how the client copes with a missing one.
bool parkable(std::string_view name) { return name == "clients"; }

// Wraps a client mistake as a 400 with a message field. Database errors go through
// pg_error_response instead, which picks the status from the SQLSTATE.
HttpResponse bad_request(std::string message) { return HttpResponse::json(400, {{"message", std::move(message)}}); }

// A missing key and a value that is not a string both give nullopt, so a number sent as user_id is
// treated as absent. An empty string is still returned as a value.
std::optional<std::string> text_field(const json& body, const char* key) {
  if (body.contains(key) && body[key].is_string()) return body[key].get<std::string>();
  return std::nullopt;
}

}  // namespace

// Works as a chain of branches on path and method, each returning its own answer. route() has
// already checked the dev setting and the secret key and cut off "/__dev/", so dev_path looks like
// "users" or "leaderboard/hide". The statements run on this thread's admin connection, not through
// run_as, so no caller role or claims are set for them.
HttpResponse Gateway::handle_dev(const HttpRequest& request, std::string_view dev_path) {
  // An empty body counts as {}, so GET requests and posts without fields pass. Malformed JSON,
  // arrays and bare values are refused before a connection is asked for.
  json body = request.body.empty() ? json::object() : parse_untrusted_json(request.body);
  if (body.is_discarded() || !body.is_object()) return bad_request("The body must be a JSON object");
  auto conn_or = db().admin();
  if (!conn_or) return pg_error_response(conn_or.error(), Role::Authenticated);
  PgConnection& conn = **conn_or;
  // Branches pass their database errors through here, so that a lost connection is dropped before
  // the answer is built. The role passed on only matters for a permission error, which becomes 403
  // rather than the 401 an anonymous caller gets.
  const auto fail = [&](const PgError& e) {
    if (e.connection_lost) db().drop_admin();
    return pg_error_response(e, Role::Authenticated);
  };
  const bool post = request.method == "POST";

  // One bare round trip to the database, as a yardstick for the benchmarks.
  if (dev_path == "ping" && request.method == "GET") {
    auto one = conn.exec("SELECT 1");
    if (!one) return fail(one.error());
    return HttpResponse::json(200, {{"ok", true}});
  }

  // Needed after the database structure is changed from outside, because REST requests are planned
  // from the cached schema and not from the live catalog.
  if (dev_path == "reload" && post) {
    if (auto r = reload_schema(); !r) return fail(r.error());
    return HttpResponse::json(200, {{"ok", true}});
  }

  if (dev_path == "users" && post) {
    const auto email = text_field(body, "email");
    if (!email || email->find('@') == std::string::npos) return bad_request("email is required");
    // The default covers an absent key only. A value of another type, such as null or an array,
    // comes back as it is and is refused by the next check.
    json metadata = body.value("user_metadata", json::object());
    if (!metadata.is_object()) return bad_request("user_metadata must be an object");
    // One statement writes both the user and its identity, so a failure leaves neither. The id is
    // generated in n because it is needed twice, as the row's key and as "sub" in the metadata.
    // The right side of || wins, so email, email_verified and sub override the same keys in
    // user_metadata. Without a password $2 is NULL, and encrypted_password stays NULL instead of
    // holding a hash.
    auto created = conn.exec(
        "WITH n AS (SELECT gen_random_uuid() AS id), "
        "u AS (INSERT INTO auth.users (id, email, encrypted_password, email_confirmed_at, "
        "        raw_user_meta_data, raw_app_meta_data) "
        "      SELECT n.id, lower($1), CASE WHEN $2::text IS NULL THEN NULL "
        "             ELSE extensions.crypt($2::text, extensions.gen_salt('bf', $3::int)) END, now(), "
        "             $4::jsonb || jsonb_build_object('email', lower($1), 'email_verified', true, 'sub', n.id::text), "
        "             '{\"provider\":\"email\",\"providers\":[\"email\"]}'::jsonb FROM n RETURNING *), "
        "i AS (INSERT INTO auth.identities (user_id, provider, provider_id, identity_data) "
        "      SELECT u.id, 'email', u.id::text, jsonb_build_object('sub', u.id::text, 'email', u.email, "
        "             'email_verified', true) FROM u) "
        "SELECT u.id::text, u.email FROM u",
        {*email, text_field(body, "password"), std::to_string(config_.auth.bcrypt_cost), metadata.dump()});
    if (!created) return fail(created.error());
    const std::string id = created->text(0, 0);
    return HttpResponse::json(201, {{"id", id},
                                    {"email", created->text(0, 1)},
                                    {"access_token", mint_access_token(id, {{"email", created->text(0, 1)}},
                                                                       config_.jwt_expiry_seconds)}});
  }

  if (dev_path == "token" && post) {
    const auto user_id = text_field(body, "user_id");
    if (!user_id || !ids::is_uuid(*user_id)) return bad_request("user_id must be a UUID");
    json extra = json::object();
    // Only these four claims are copied, with whatever JSON type they have. mint_access_token
    // applies them over its defaults, so a test can ask for a token with another role or audience.
    for (const char* key : {"role", "aud", "session_id", "email"}) {
      if (body.contains(key)) extra[key] = body[key];
    }
    // A negative value puts exp before iat, which yields a token that has already expired.
    const int expires_in = body.value("expires_in", config_.jwt_expiry_seconds);
    return HttpResponse::json(200, {{"access_token", mint_access_token(*user_id, extra, expires_in)}});
  }

  // Moves a session's refresh history, or a flow's auth code, back in time: tests see reuse windows
  // and expiries pass without waiting for them.
  if (dev_path == "age" && post) {
    // The upper bound is left to the database: 3000000000 passes here, but the ::int cast refuses
    // it with a class 22 error, which status_for turns into a 400.
    if (!body.contains("seconds") || !body["seconds"].is_number_integer() || body["seconds"].get<long long>() <= 0) {
      return bad_request("seconds must be a positive whole number");
    }
    const std::string seconds = std::to_string(body["seconds"].get<long long>());
    const auto refresh = text_field(body, "refresh_token");
    const auto code = text_field(body, "auth_code");
    if (!refresh && !code) return bad_request("refresh_token or auth_code is required");
    // When both fields are sent, refresh_token wins and auth_code is ignored. The tokens and codes
    // are looked up by their SHA-256 hex, as the tables hold hashes. The first statement shifts
    // the whole session, not just the token given, so the gaps between its tokens stay the same. A
    // NULL revoked_at stays NULL, so a live token is not revoked by ageing.
    auto done = refresh
        ? conn.exec("UPDATE auth.refresh_tokens SET created_at = created_at - make_interval(secs => $2::int), "
                    "revoked_at = revoked_at - make_interval(secs => $2::int) "
                    "WHERE session_id = (SELECT session_id FROM auth.refresh_tokens WHERE token_hash = $1) RETURNING 1",
                    {sha256_hex(*refresh), seconds})
        : conn.exec("UPDATE auth.flow_state SET created_at = created_at - make_interval(secs => $2::int), "
                    "auth_code_issued_at = auth_code_issued_at - make_interval(secs => $2::int) "
                    "WHERE auth_code_hash = $1 RETURNING 1",
                    {sha256_hex(*code), seconds});
    if (!done) return fail(done.error());
    // RETURNING 1 gives one row for each row updated, so zero rows means the hash matched nothing.
    if (done->rows() == 0) return HttpResponse::json(404, {{"message", "Nothing to age"}});
    return HttpResponse::json(200, {{"ok", true}});
  }

  if (dev_path == "truncate" && post) {
    // CASCADE also empties the tables that refer to these by foreign key, so the list need not
    // name them.
    auto done = conn.exec(
        "TRUNCATE auth.users, public.orgs, auth.mail_outbox, auth.flow_state, private.feedback CASCADE");
    if (!done) return fail(done.error());
    // The rate-limit counts live in this process, not in the tables, so without this a test would
    // inherit the hits of the one before it.
    clear_limits();
    return HttpResponse::json(200, {{"ok", true}});
  }

  if (dev_path == "delete-user" && post) {
    const auto user_id = text_field(body, "user_id");
    if (!user_id || !ids::is_uuid(*user_id)) return bad_request("user_id must be a UUID");
    // An id that matches no user is not an error: the statement deletes nothing and the answer is
    // still 200.
    auto done = conn.exec("DELETE FROM auth.users WHERE id = $1::uuid", {*user_id});
    if (!done) return fail(done.error());
    return HttpResponse::json(200, {{"ok", true}});
  }

  if ((dev_path == "drop-table" || dev_path == "restore-table") && post) {
    // The name comes from the query string, not the body. A missing one becomes "", which parkable
    // refuses.
    const std::string name = request.query_value("name").value_or("");
    if (!parkable(name)) return bad_request("Only these tables can be dropped: clients");
    const bool drop = dev_path == "drop-table";
    // The name passed the fixed list above, so it can stand in the statement.
    auto done = conn.exec(drop ? fmt::format("CREATE SCHEMA IF NOT EXISTS standin_parked; "
                                             "ALTER TABLE public.\"{}\" SET SCHEMA standin_parked", name)
                               : fmt::format("ALTER TABLE standin_parked.\"{}\" SET SCHEMA public", name));
    if (!done) return fail(done.error());
    // The cache still describes the old layout until it is reloaded. After a drop, the reload is
    // what lets handle_rest answer that the table is not in the schema cache.
    if (auto r = reload_schema(); !r) return fail(r.error());
    return HttpResponse::json(200, {{"ok", true}});
  }

  if (dev_path == "workspace-trigger" && post) {
    if (!body.contains("enabled") || !body["enabled"].is_boolean()) return bad_request("enabled must be true or false");
    // The switch is stored in the database and applies to every session. It outlasts this request
    // and a restart, so a test that disables the trigger has to enable it again.
    auto done = conn.exec(body["enabled"].get<bool>()
                              ? "ALTER TABLE auth.users ENABLE TRIGGER on_auth_user_created"
                              : "ALTER TABLE auth.users DISABLE TRIGGER on_auth_user_created");
    if (!done) return fail(done.error());
    return HttpResponse::json(200, {{"ok", true}});
  }

  if (dev_path == "org-members" && post) {
    const auto org_id = text_field(body, "org_id");
    const auto user_id = text_field(body, "user_id");
    const auto role = text_field(body, "role");
    if (!org_id || !user_id || !role || !ids::is_uuid(*org_id) || !ids::is_uuid(*user_id)) {
      return bad_request("org_id, user_id and role are required");
    }
    // The upsert makes the call repeatable: a second post for the same org and user changes the
    // role instead of failing on the duplicate key.
    auto done = conn.exec(
        "INSERT INTO public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, $3) "
        "ON CONFLICT (org_id, user_id) DO UPDATE SET role = excluded.role",
        {*org_id, *user_id, *role});
    if (!done) return fail(done.error());
    return HttpResponse::json(200, {{"ok", true}});
  }

  if (dev_path == "leaderboard/hide" && post) {
    const auto user_id = text_field(body, "user_id");
    if (!user_id || !ids::is_uuid(*user_id)) return bad_request("user_id must be a UUID");
    // Hiding a user twice keeps one row and replaces its reason. When reason is missing or not a
    // string, "moderator" is stored.
    auto done = conn.exec(
        "INSERT INTO private.lb_moderation (user_id, reason) VALUES ($1::uuid, $2) "
        "ON CONFLICT (user_id) DO UPDATE SET reason = excluded.reason",
        {*user_id, text_field(body, "reason").value_or("moderator")});
    if (!done) return fail(done.error());
    return HttpResponse::json(200, {{"ok", true}});
  }

  if (dev_path == "mail" && request.method == "GET") {
    // Without an email parameter $1 is NULL and mail to every address is listed; with one, only
    // the argument is lower-cased. The inner query keeps the 50 newest, and the outer ORDER BY
    // fixes their order inside the array. json_agg over no rows is NULL, hence the '[]'.
    auto rows = conn.exec(
        "SELECT coalesce(json_agg(m ORDER BY m.id DESC), '[]')::text FROM ("
        "  SELECT id, to_email AS to, kind, code, link, created_at FROM auth.mail_outbox "
        "  WHERE $1::text IS NULL OR to_email = lower($1) ORDER BY id DESC LIMIT 50) m",
        {request.query_value("email")});
    if (!rows) return fail(rows.error());
    return HttpResponse::json_text(200, rows->text(0, 0));
  }

  if (dev_path == "feedback" && request.method == "GET") {
    auto rows = conn.exec(
        "SELECT coalesce(json_agg(f ORDER BY f.id DESC), '[]')::text FROM ("
        "  SELECT * FROM private.feedback ORDER BY id DESC LIMIT 100) f");
    if (!rows) return fail(rows.error());
    return HttpResponse::json_text(200, rows->text(0, 0));
  }

  // Also reached when the path is known but the method is wrong, so a GET on "users" gets 404, not
  // 405.
  return HttpResponse::json(404, {{"message", "Not found"}});
}

}  // namespace zendaro::hosted
