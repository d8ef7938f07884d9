// /auth/v1: e-mail codes, passwords, refresh rotation, PKCE with the stand-in Google chooser.
// Codes, tokens and passwords never reach a log line.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <regex>

#include "crypto.hpp"
#include "gateway.hpp"
#include "jwt.hpp"
#include "util/ids.hpp"
#include "util/log.hpp"

namespace zendaro::hosted {
namespace {

using nlohmann::json;

// Answers the auth endpoints of the gateway from PostgreSQL. A request is parsed and checked, gets
// the admin connection, and then falls through a chain of path and method tests to the branch that
// serves it. Branches share local lambdas for hashing, sending codes and opening sessions; writes
// that belong together run in one transaction, and mail lines are collected until it is over.
// Database errors travel as PgError and become a plain 500, while refusals are ordinary responses.
// Errors are built in the newer shape, which a separate function can turn into the older one.
constexpr std::string_view kInvalidCredentials = "Invalid login credentials";
constexpr std::string_view kOtpInvalid = "Token has expired or is invalid";

// The string in "code" is what shape_auth_error looks for when it rewrites an error, so errors
// built here can take either shape.
HttpResponse auth_error(int status, std::string_view code, std::string_view message) {
  return HttpResponse::json(status, {{"code", code}, {"message", message}});
}

// The first versioned API: its errors are {code, message}; before it, {code: status, error_code, msg}.
constexpr std::string_view kApiVersion = "2024-01-01";

// A valid YYYY-MM-DD at or after the first versioned API; anything else gets the older shape.
bool names_versioned_api(const std::string& header) {
  // The fixed length and dash positions make the substr and stoi calls below valid: "2024-1-1" has
  // 8 characters and stops here.
  if (header.size() != 10 || header[4] != '-' || header[7] != '-') return false;
  // Digits are checked first because stoi throws on text without any.
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!std::isdigit(static_cast<unsigned char>(header[i]))) return false;
  }
  const int month = std::stoi(header.substr(5, 2));
  const int day = std::stoi(header.substr(8, 2));
  // Comparing as text equals comparing as dates, since the form is fixed and zero-padded:
  // "2024-01-01" itself passes, "2023-12-31" does not.
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && header >= kApiVersion;
}

// The verifier's own words after the auth server's prefix.
std::string jwt_problem_text(TokenProblem problem) {
  switch (problem) {
    case TokenProblem::Malformed: return "token is malformed";
    case TokenProblem::BadAlgorithm: return "token is unverifiable: signing method is invalid";
    case TokenProblem::BadSignature: return "token signature is invalid: signature is invalid";
    case TokenProblem::Expired: return "token has invalid claims: token is expired";
    case TokenProblem::BadClaims: return "token has invalid claims";
  }
  // Reached only by a value outside the listed enumerators; the switch has no default, so a
  // compiler can warn when a new one is missing.
  return "token is invalid";
}

HttpResponse rate_limited() { return auth_error(429, "over_request_rate_limit", "Request rate limit reached"); }

// Whole Unix seconds, the same unit as the floor(extract(epoch ...)) columns it is subtracted
// from.
std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Works byte by byte. The cast matters because tolower is undefined for negative char values,
// which bytes of UTF-8 text can be. Together with trim it normalises each address before a lookup,
// so case and outer blanks do not matter.
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Blank input returns early, as substr would throw on npos. For "  ab " the first kept index is 2
// and the last 3, so 3 - 2 + 1 = 2 characters remain.
std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Asks for one @, no whitespace and a dot inside the domain part. The length test comes first, so
// the regex never runs on a very long input.
bool valid_email(const std::string& email) {
  static const std::regex pattern(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)");
  return email.size() <= 254 && std::regex_match(email, pattern);
}

// Missing, wrongly typed and empty fields all come back as "", so callers need only one check. A
// password sent as the number 12345678 is therefore treated as empty.
std::string str(const json& body, const char* key) {
  return body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : std::string();
}

std::optional<std::string> opt(const PgResult& r, int row, int col) { return r.optional_text(row, col); }

// The bearer token of "Bearer <token>", or nothing.
std::optional<std::string> bearer_token(const std::string& authorization) {
  // "Bearer " has 7 characters, so the size test demands at least one character of token. Only the
  // two spellings shown are accepted; "BEARER x" gives nothing.
  if (authorization.size() <= 7 || (authorization.rfind("Bearer ", 0) != 0 && authorization.rfind("bearer ", 0) != 0)) {
    return std::nullopt;
  }
  std::string token = authorization.substr(7);
  if (token.find_first_of(" \t") != std::string::npos) return std::nullopt;
  return token;
}

// Refresh tokens descend from their parent by an HMAC, so a reused token can be answered with its
// session's current token although only hashes are stored.
std::string child_token(std::string_view secret, std::string_view parent) {
  // The same secret and parent give the same child each time, which is what lets the refresh
  // branch derive a session's current token again. The prefix keeps these values apart from the
  // "otp:" hashes made with the same secret. Changing the secret breaks the descent of tokens
  // already handed out.
  return base64url_encode(hmac_sha256(secret, std::string("refresh-child:") + std::string(parent)));
}

// The PKCE rules for a code verifier: 43 to 128 characters from letters, digits and - . _ ~. The
// lower bound is the length of 32 random bytes in unpadded base64url.
bool valid_verifier(std::string_view v) {
  if (v.size() < 43 || v.size() > 128) return false;
  for (char c : v) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~')) return false;
  }
  return true;
}

// Walks arrays and objects recursively and looks at object keys too. The request body it is used
// on has already passed the parser's depth limit.
bool holds_nul(const json& value) {
  if (value.is_string()) return value.get_ref<const std::string&>().find('\0') != std::string::npos;
  if (value.is_array()) return std::any_of(value.begin(), value.end(), holds_nul);
  if (value.is_object()) {
    for (const auto& [key, item] : value.items()) {
      if (key.find('\0') != std::string::npos || holds_nul(item)) return true;
    }
  }
  return false;
}

// PostgreSQL text cannot hold U+0000, and a value cut at one would be another value (a password
// of a NUL and letters would be stored as the empty one): the first field or query name holding one.
std::optional<std::string> field_with_nul(const json& body, const QueryPairs& query) {
  for (const auto& [key, value] : body.items()) {
    if (key.find('\0') != std::string::npos) return std::string("A field name");
    if (holds_nul(value)) return key;
  }
  for (const auto& [key, value] : query) {
    if (key.find('\0') != std::string::npos || value.find('\0') != std::string::npos) return std::string("A query parameter");
  }
  return std::nullopt;
}

}  // namespace

// Parsing, the NUL check and the connection come before the routing, so even an unknown path gets
// a 400, 422 or 503 if one of them fails. Rate limits are counted inside the branches, each under
// its own bucket name.
HttpResponse Gateway::handle_auth(const HttpRequest& request, std::string_view path) {
  const AuthSettings& settings = config_.auth;
  const std::string& client = request.peer;
  json body = json::object();
  const std::string content_type = request.header("content-type");
  // A form post, an empty body or another method leaves body as an empty object, so str() yields
  // "" for each field instead of failing.
  if (request.method == "POST" && !request.body.empty() &&
      content_type.find("application/x-www-form-urlencoded") == std::string::npos) {
    bool too_deep = false;
    body = parse_untrusted_json(request.body, &too_deep);
    if (too_deep) {
      return auth_error(400, "bad_json",
                        fmt::format("Could not parse request body as JSON: nested deeper than {} levels", kMaxJsonDepth));
    }
    // Later code calls items() and contains() by field name, so arrays and bare values are refused
    // along with broken JSON.
    if (body.is_discarded() || !body.is_object()) return auth_error(400, "bad_json", "Could not parse request body as JSON");
  }
  // Runs before any query, so that such input gets a 422 naming the field rather than a failure
  // from the database.
  if (const auto field = field_with_nul(body, request.query)) {
    return auth_error(422, "validation_failed", fmt::format("{} must not contain NUL characters", *field));
  }

  auto conn_or = db().admin();
  if (!conn_or) return auth_error(503, "unexpected_failure", "The auth database is unavailable");
  PgConnection& conn = **conn_or;
  // The log gets the SQLSTATE and message, the client only a general 500. After a lost connection
  // the admin connection is dropped, so a caller must return this answer at once and not touch
  // conn again.
  const auto db_failure = [&](const PgError& e) {
    if (e.connection_lost) db().drop_admin();
    log::error("[AUTH] Database failure ({}): {}", e.sqlstate, e.message);
    return auth_error(500, "unexpected_failure", "Unexpected failure");
  };

  // Reads through conn, so inside a transaction it sees that transaction's own earlier writes.
  // Call it after the updates the answer should show.
  const auto user_json = [&](const std::string& user_id) -> std::expected<json, PgError> {
    auto r = conn.exec("SELECT auth.user_json($1::uuid)::text", {user_id});
    if (!r) return std::unexpected(r.error());
    return json::parse(r->text(0, 0));
  };

  // The session object the client stores: a fresh access token for the session's user.
  const auto session_json = [&](const std::string& user_id, const std::string& session_id, const std::string& refresh,
                                const std::string& amr, std::int64_t amr_at, const json& user) {
    // user must hold "email", "app_metadata" and "user_metadata": it is a const json, where [] on
    // a missing key is undefined behaviour. amr_at is the time of the sign-in and not of this
    // token, so a refresh passes on the stored value.
    const int expires_in = config_.jwt_expiry_seconds;
    const json claims = {{"email", user["email"]},
                         {"phone", ""},
                         {"app_metadata", user["app_metadata"]},
                         {"user_metadata", user["user_metadata"]},
                         {"aal", "aal1"},
                         {"amr", json::array({{{"method", amr}, {"timestamp", amr_at}}})},
                         {"session_id", session_id},
                         {"is_anonymous", false}};
    // The lifetime is given twice, as a span and as a point in time: with 3600 s at second 1,000,
    // expires_at is 4,600.
    return json{{"access_token", mint_access_token(user_id, claims, expires_in)},
                {"token_type", "bearer"},
                {"expires_in", expires_in},
                {"expires_at", now_seconds() + expires_in},
                {"refresh_token", refresh},
                {"user", user}};
  };

  // A new session with its first refresh token; answers the session object.
  const auto new_session = [&](const std::string& user_id, const std::string& amr) -> std::expected<json, PgError> {
    // The raw token exists only in the reply; the table gets its SHA-256, so it cannot be read
    // back later.
    const std::string refresh = random_token(32);
    // One statement writes the session, its first refresh token and the sign-in time. PostgreSQL
    // runs data-modifying WITH parts to completion even when the final SELECT does not read them,
    // so t and u take effect too.
    auto s = conn.exec(
        "WITH s AS (INSERT INTO auth.sessions (user_id, amr) VALUES ($1::uuid, $2) RETURNING id, created_at), "
        "t AS (INSERT INTO auth.refresh_tokens (token_hash, session_id) SELECT $3, s.id FROM s), "
        "u AS (UPDATE auth.users SET last_sign_in_at = now() WHERE id = $1::uuid) "
        "SELECT s.id::text, floor(extract(epoch from s.created_at))::bigint FROM s",
        {user_id, amr, sha256_hex(refresh)});
    if (!s) return std::unexpected(s.error());
    auto user = user_json(user_id);
    if (!user) return std::unexpected(user.error());
    return session_json(user_id, s->text(0, 0), refresh, amr, std::stoll(s->text(0, 1)), *user);
  };

  // A short digit code could be found from a plain hash by trying them all, so the hash is keyed
  // with the server secret. The user id is part of the input, which gives two users with the same
  // code different hashes. Sending and verifying must build exactly the same string.
  const auto otp_hash = [&](const std::string& user_id, const std::string& code) {
    return base64url_encode(hmac_sha256(config_.jwt_secret, "otp:" + user_id + ":" + code));
  };

  // Mail of this request, printed only once its transaction has committed (a rolled-back code
  // would not work).
  std::vector<std::string> outgoing;
  // Only a PgError takes the failure path. A refusal such as the cooldown error is a normal result
  // and passes through, with nothing in outgoing because no code was made.
  const auto committed = [&](std::expected<HttpResponse, PgError> result) {
    if (!result) return db_failure(result.error());
    print_mail(outgoing);
    return *result;
  };
  // An address may hold control characters (the address check only refuses spaces); a terminal
  // must not take them as its own commands.
  const auto printable = [](std::string text) {
    // Replaces bytes below 0x20 and 0x7f one for one; bytes of 0x80 and above stay, so UTF-8
    // letters survive. A newline becomes "?", which keeps a mail on one line. Only the printed
    // line is changed, the outbox row gets the address as it is.
    for (char& c : text) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return text;
  };

  // A fresh sign-up code for an unconfirmed user, mailed to the outbox.
  const auto send_code = [&](const std::string& user_id, const std::string& email) -> std::expected<void, PgError> {
    // Storing the new hash makes the previous code useless, and the miss counter starts again at
    // 0. Callers check the cooldown before sending to an existing user, which limits how often
    // that reset can happen. The INSERT selects from the UPDATE's returned row, so an unknown id
    // queues no mail.
    const std::string code = random_digits(static_cast<std::size_t>(settings.otp_length));
    auto r = conn.exec(
        "WITH u AS (UPDATE auth.users SET confirmation_code_hash = $2, confirmation_sent_at = now(), otp_attempts = 0 "
        "           WHERE id = $1::uuid RETURNING id) "
        "INSERT INTO auth.mail_outbox (to_email, kind, code) SELECT $3::text, 'signup', $4::text FROM u",
        {user_id, otp_hash(user_id, code), email, code});
    if (!r) return std::unexpected(r.error());
    outgoing.push_back(fmt::format("[mail] to {}: Your Zendaro code is {}", printable(email), code));
    return {};
  };

  // No timestamp means nothing was sent yet, hence no cooldown. With 60 s and a mail at second
  // 1,000, a request at 1,059 is refused and one at 1,060 goes through.
  const auto in_cooldown = [&](const std::optional<std::string>& sent_epoch) {
    return sent_epoch && now_seconds() - std::stoll(*sent_epoch) < settings.email_cooldown_seconds;
  };
  const auto cooldown_error = [&] {
    return auth_error(429, "over_email_send_rate_limit",
                      fmt::format("For security purposes, you can only request this after {} seconds.",
                                  settings.email_cooldown_seconds));
  };

  // Callers read the columns by position: 0 id, 1 confirmed, 2 code sent at, 4 recovery sent at.
  // Add new columns at the end. Booleans arrive as the text "t" or "f", and the times are NULL
  // until a mail has been sent.
  const auto lookup = [&](const std::string& email) {
    return conn.exec(
        "SELECT id::text, email_confirmed_at IS NOT NULL, floor(extract(epoch from confirmation_sent_at))::bigint, "
        "encrypted_password IS NOT NULL, floor(extract(epoch from recovery_sent_at))::bigint "
        "FROM auth.users WHERE email = $1",
        {email});
  };

  // ---------------------------------------------------------------------------------------------
  if (path == "signup" && request.method == "POST") {
    // Counted before anything else in the branch, so refused sign-ups use up the allowance as
    // well.
    if (over_limit("signup", client, settings.rate_signup)) return rate_limited();
    if (!settings.signups_enabled) return auth_error(422, "signup_disabled", "Signups not allowed for this instance");
    const std::string email = lower(trim(str(body, "email")));
    const std::string password = str(body, "password");
    if (!valid_email(email)) return auth_error(400, "email_address_invalid", "Unable to validate email address: invalid format");
    if (static_cast<int>(password.size()) < settings.password_min_length) {
      // The finished error is parsed again to add one more field. shape_auth_error touches only
      // the code and message fields, so "weak_password" survives in both shapes.
      HttpResponse weak = auth_error(422, "weak_password",
                                     fmt::format("Password should be at least {} characters.", settings.password_min_length));
      json parsed = json::parse(weak.body);
      parsed["weak_password"] = {{"reasons", json::array({"length"})}};
      return HttpResponse::json(422, parsed);
    }
    // The limit is in bytes because bcrypt works on bytes and takes no more than 72 of them into
    // account.
    if (password.size() > kMaxPasswordBytes) {
      return auth_error(422, "validation_failed", fmt::format("Password cannot be longer than {} bytes.", kMaxPasswordBytes));
    }
    // Metadata that is not an object is dropped silently, since the INSERT below merges it with a
    // JSON object.
    json metadata = body.contains("data") && body["data"].is_object() ? body["data"] : json::object();
    auto result = in_transaction(conn, [&]() -> std::expected<HttpResponse, PgError> {
      auto found = lookup(email);
      if (!found) return std::unexpected(found.error());
      // Three cases follow: a confirmed address, one still waiting for its code, and, past this
      // block, a new one.
      if (found->rows() == 1) {
        const std::string id = found->text(0, 0);
        if (found->value(0, 1) == "t") {
          // An address already in use answers like a new one, minus identities, and mails nothing.
          const json fake = {{"id", ids::new_uuid_v4()}, {"aud", "authenticated"}, {"role", "authenticated"},
                             {"email", email}, {"phone", ""}, {"confirmation_sent_at", nullptr},
                             {"app_metadata", {{"provider", "email"}, {"providers", json::array({"email"})}}},
                             {"user_metadata", json::object()}, {"identities", json::array()},
                             {"is_anonymous", false}};
          return HttpResponse::json(200, fake);
        }
        // Unconfirmed: a new code, but never a new password (whoever signed up first keeps it).
        if (in_cooldown(opt(*found, 0, 2))) return cooldown_error();
        if (auto sent = send_code(id, email); !sent) return std::unexpected(sent.error());
        auto user = user_json(id);
        if (!user) return std::unexpected(user.error());
        return HttpResponse::json(200, *user);
      }
      // The id is drawn first in n because the metadata has to contain it as "sub". In jsonb ||
      // the right side wins, so the fixed keys override what the client sent: {"email_verified":
      // true, "nick": "A"} is stored with false and keeps the nick.
      auto created = conn.exec(
          "WITH n AS (SELECT gen_random_uuid() AS id), "
          "u AS (INSERT INTO auth.users (id, email, encrypted_password, raw_user_meta_data, raw_app_meta_data) "
          "      SELECT n.id, $1::text, extensions.crypt($2::text, extensions.gen_salt('bf', $3::int)), "
          "             $4::jsonb || jsonb_build_object('email', $1::text, 'email_verified', false, 'phone_verified', false, 'sub', n.id::text), "
          "             '{\"provider\":\"email\",\"providers\":[\"email\"]}'::jsonb FROM n RETURNING id, email), "
          "i AS (INSERT INTO auth.identities (user_id, provider, provider_id, identity_data) "
          "      SELECT u.id, 'email', u.id::text, jsonb_build_object('sub', u.id::text, 'email', u.email, "
          "             'email_verified', false, 'phone_verified', false) FROM u) "
          "SELECT id::text FROM u",
          {email, password, std::to_string(settings.bcrypt_cost), metadata.dump()});
      if (!created) return std::unexpected(created.error());
      const std::string id = created->text(0, 0);
      // Has to be a statement of its own: an UPDATE in the same WITH would not see the row just
      // inserted. Being in the same transaction, a failure here also undoes the new user.
      if (auto sent = send_code(id, email); !sent) return std::unexpected(sent.error());
      auto user = user_json(id);
      if (!user) return std::unexpected(user.error());
      log::info("[AUTH] Signed up user {}", short_id(id));
      return HttpResponse::json(200, *user);
    });
    return committed(std::move(result));
  }

  // ---------------------------------------------------------------------------------------------
  if (path == "verify" && request.method == "POST") {
    if (over_limit("verify", client, settings.rate_verify)) return rate_limited();
    const std::string type = str(body, "type");
    const std::string email = lower(trim(str(body, "email")));
    const std::string token = trim(str(body, "token"));
    // Both names lead to the same check of the sign-up code.
    if (type != "signup" && type != "email") return auth_error(400, "validation_failed", "Verify requires a verification type");
    auto result = in_transaction(conn, [&]() -> std::expected<HttpResponse, PgError> {
      // FOR UPDATE makes parallel attempts on one user wait for each other. Without it two
      // requests could read the same otp_attempts and get more tries than allowed.
      auto found = conn.exec(
          "SELECT id::text, confirmation_code_hash, floor(extract(epoch from confirmation_sent_at))::bigint, otp_attempts "
          "FROM auth.users WHERE email = $1 FOR UPDATE",
          {email});
      if (!found) return std::unexpected(found.error());
      // Unknown address, no pending code, expired code and wrong code share one answer, so the
      // reply does not tell which it was. The NULL tests also protect the stoll below.
      if (found->rows() == 0 || found->is_null(0, 1) || found->is_null(0, 2)) return auth_error(403, "otp_expired", kOtpInvalid);
      const std::string id = found->text(0, 0);
      // Strictly greater, so the last second still counts: sent at 1,000 with 3600 s, a code works
      // at 4,600 and has expired at 4,601.
      const bool expired = now_seconds() - std::stoll(found->text(0, 2)) > settings.otp_expiry_seconds;
      const int attempts = std::stoi(found->text(0, 3));
      if (expired || attempts >= settings.otp_max_attempts) return auth_error(403, "otp_expired", kOtpInvalid);
      if (!secure_equals(otp_hash(id, token), found->text(0, 1))) {
        // The last allowed miss kills the code for good.
        auto miss = conn.exec(
            "UPDATE auth.users SET otp_attempts = otp_attempts + 1, "
            "confirmation_code_hash = CASE WHEN otp_attempts + 1 >= $2::int THEN NULL ELSE confirmation_code_hash END "
            "WHERE id = $1::uuid",
            {id, std::to_string(settings.otp_max_attempts)});
        if (!miss) return std::unexpected(miss.error());
        // Returned as a response and not as a PgError, because the raised miss count must be
        // committed with it.
        return auth_error(403, "otp_expired", kOtpInvalid);
      }
      // Clearing the hash spends the code, and coalesce keeps an earlier confirmation time. This
      // must precede new_session, which copies the user's metadata into the access token.
      auto confirmed = conn.exec(
          "UPDATE auth.users SET email_confirmed_at = coalesce(email_confirmed_at, now()), confirmation_code_hash = NULL, "
          "otp_attempts = 0, updated_at = now(), raw_user_meta_data = raw_user_meta_data || '{\"email_verified\":true}' "
          "WHERE id = $1::uuid; ",
          {id});
      if (!confirmed) return std::unexpected(confirmed.error());
      // The identity row holds its own copy of email_verified, set to false at sign-up, so it is
      // switched as well.
      auto identity = conn.exec(
          "UPDATE auth.identities SET identity_data = identity_data || '{\"email_verified\":true}', updated_at = now() "
          "WHERE user_id = $1::uuid AND provider = 'email'",
          {id});
      if (!identity) return std::unexpected(identity.error());
      auto session = new_session(id, "otp");
      if (!session) return std::unexpected(session.error());
      return HttpResponse::json(200, *session);
    });
    if (!result) return db_failure(result.error());
    return *result;
  }

  // ---------------------------------------------------------------------------------------------
  if (path == "resend" && request.method == "POST") {
    // Uses the same "email" bucket as recover, so both kinds of mail draw on one allowance per
    // client.
    if (over_limit("email", client, settings.rate_email)) return rate_limited();
    if (str(body, "type") != "signup") return auth_error(400, "validation_failed", "Missing one of these types: signup");
    const std::string email = lower(trim(str(body, "email")));
    auto result = in_transaction(conn, [&]() -> std::expected<HttpResponse, PgError> {
      auto found = lookup(email);
      if (!found) return std::unexpected(found.error());
      // An unknown and an already confirmed address both get an empty success, and nothing is
      // sent.
      if (found->rows() == 0 || found->value(0, 1) == "t") return HttpResponse::json(200, json::object());
      if (in_cooldown(opt(*found, 0, 2))) return cooldown_error();
      if (auto sent = send_code(found->text(0, 0), email); !sent) return std::unexpected(sent.error());
      return HttpResponse::json(200, json::object());
    });
    return committed(std::move(result));
  }

  // ---------------------------------------------------------------------------------------------
  if (path == "token" && request.method == "POST") {
    // A missing parameter becomes "" and ends at unsupported_grant_type below.
    const std::string grant = request.query_value("grant_type").value_or("");

    if (grant == "password") {
      if (over_limit("token", client, settings.rate_token)) return rate_limited();
      const std::string email = lower(trim(str(body, "email")));
      const std::string password = str(body, "password");
      auto result = in_transaction(conn, [&]() -> std::expected<HttpResponse, PgError> {
        // The same bcrypt work whether or not the address exists or has a password.
        auto checked = conn.exec(
            "SELECT u.id::text, u.email_confirmed_at IS NOT NULL, "
            "       u.encrypted_password IS NOT NULL AND u.encrypted_password = extensions.crypt($2::text, u.encrypted_password) "
            "FROM (SELECT 1) one LEFT JOIN auth.users u ON u.email = $1",
            {email, password});
        if (!checked) return std::unexpected(checked.error());
        // The LEFT JOIN starts from a one-row table, so there is one row even for an unknown
        // address; a NULL id marks that case, not a row count of zero.
        if (checked->is_null(0, 0)) {
          // The result is thrown away; the call only spends the time a real comparison would. A
          // bcrypt hash carries its own cost, so dummy_password_hash_ decides how long this takes.
          auto dummy = conn.exec("SELECT extensions.crypt($1::text, $2::text)", {password, dummy_password_hash_});
          if (!dummy) return std::unexpected(dummy.error());
          return auth_error(400, "invalid_credentials", kInvalidCredentials);
        }
        if (checked->value(0, 2) != "t") return auth_error(400, "invalid_credentials", kInvalidCredentials);
        // Tested after the password, so only someone who knows the password learns that the
        // address is unconfirmed.
        if (checked->value(0, 1) != "t") return auth_error(400, "email_not_confirmed", "Email not confirmed");
        auto session = new_session(checked->text(0, 0), "password");
        if (!session) return std::unexpected(session.error());
        return HttpResponse::json(200, *session);
      });
      if (!result) return db_failure(result.error());
      return *result;
    }

    if (grant == "refresh_token") {
      // Generous: a refusal here signs the user out of the app for good.
      if (over_limit("refresh", client, settings.rate_refresh)) return rate_limited();
      const std::string token = str(body, "refresh_token");
      if (token.empty()) {
        // The {error, error_description} form has no "code", so shape_auth_error leaves it alone.
        return HttpResponse::json(400, {{"error", "invalid_request"}, {"error_description", "refresh_token required"}});
      }
      // The database sees only hashes and cannot derive a token, so the hash of the possible
      // successor is worked out here and handed over with that of the presented one.
      const std::string child = child_token(config_.jwt_secret, token);
      // Runs without in_transaction: a single statement is its own transaction, so what the
      // function changes stays even when the answer is a refusal.
      auto rotated = conn.exec(
          "SELECT outcome, session_id::text, user_id::text, amr, amr_at, user_json::text, steps "
          "FROM auth.rotate_refresh_token($1, $2, $3::int)",
          {sha256_hex(token), sha256_hex(child), std::to_string(settings.refresh_reuse_seconds)});
      if (!rotated) return db_failure(rotated.error());
      const std::string outcome = rotated->text(0, 0);
      if (outcome == "not_found") {
        return auth_error(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
      }
      if (outcome == "reused") {
        // An old token used outside the window was stolen or replayed: its session has ended.
        log::info("[AUTH] Refresh token reuse ended a session of user {}", short_id(rotated->text(0, 2)));
        return auth_error(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
      }
      // The answer is the session's current token, derived again from the presented one.
      std::string current = child;
      // steps says how many generations the current token lies below the presented one. With 1 the
      // child is the answer; with 3 the loop runs for 3 and 2, giving the child of the child of
      // the child.
      for (int step = std::stoi(rotated->text(0, 6)); step > 1; --step) current = child_token(config_.jwt_secret, current);
      return HttpResponse::json(200, session_json(rotated->text(0, 2), rotated->text(0, 1), current, rotated->text(0, 3),
                                                  std::stoll(rotated->text(0, 4)), json::parse(rotated->text(0, 5))));
    }

    if (grant == "pkce") {
      // Shares the "token" bucket with the password grant.
      if (over_limit("token", client, settings.rate_token)) return rate_limited();
      const std::string code = str(body, "auth_code");
      const std::string verifier = str(body, "code_verifier");
      auto result = in_transaction(conn, [&]() -> std::expected<HttpResponse, PgError> {
        // As the hosted server does, a wrong verifier leaves the code for the right one until the
        // flow expires: a verifier cannot be guessed, so keeping the code costs nothing. Only a
        // successful exchange spends it; the row lock makes two of them impossible.
        auto flow = conn.exec(
            "SELECT user_id::text, code_challenge, code_challenge_method, "
            "extract(epoch from now() - auth_code_issued_at), id::text "
            "FROM auth.flow_state WHERE auth_code_hash = $1 AND used_at IS NULL FOR UPDATE",
            {sha256_hex(code)});
        if (!flow) return std::unexpected(flow.error());
        // A flow row without a user has nobody to sign in, so it is treated like an unknown code.
        if (flow->rows() == 0 || flow->is_null(0, 0)) {
          return auth_error(404, "flow_state_not_found", "invalid flow state, no valid flow state found");
        }
        // The age comes from the database clock on both sides and has a fractional part, hence
        // stod.
        if (std::stod(flow->text(0, 3)) > settings.flow_expiry_seconds) {
          return auth_error(422, "flow_state_expired", "invalid flow state, flow state has expired");
        }
        const std::string challenge = flow->text(0, 1);
        // For s256 the challenge is the base64url text of the verifier's SHA-256; any other stored
        // method compares the verifier itself.
        const bool s256 = flow->text(0, 2) == "s256";
        // The format check runs first, so an empty verifier is turned down whatever the stored
        // challenge is.
        const bool matches = valid_verifier(verifier) &&
                             secure_equals(s256 ? base64url_encode(sha256(verifier)) : verifier, challenge);
        if (!matches) {
          return auth_error(400, "bad_code_verifier", "code challenge does not match previously saved code verifier");
        }
        // Spent only after the verifier has matched, and in the same transaction as the new
        // session: if that fails, the code is not used up.
        auto spent = conn.exec("UPDATE auth.flow_state SET used_at = now() WHERE id = $1::uuid", {flow->text(0, 4)});
        if (!spent) return std::unexpected(spent.error());
        auto session = new_session(flow->text(0, 0), "oauth");
        if (!session) return std::unexpected(session.error());
        return HttpResponse::json(200, *session);
      });
      if (!result) return db_failure(result.error());
      return *result;
    }
    return auth_error(400, "unsupported_grant_type", "unsupported_grant_type");
  }

  // ---------------------------------------------------------------------------------------------
  if ((path == "logout" && request.method == "POST") || (path == "user" && request.method == "GET")) {
    // Both endpoints need a live user and session, so they share the checks down to the logout
    // scopes. A missing or badly formed header is a 401, a token that fails verification a 403.
    const auto token = bearer_token(request.header("authorization"));
    if (!token) return auth_error(401, "no_authorization", "This endpoint requires a valid Bearer token");
    auto claims = verify_user_token(*token, config_.jwt_secret, now_seconds(), 0);
    if (!claims) {
      return auth_error(403, "bad_jwt", "invalid JWT: unable to parse or verify signature, " + jwt_problem_text(claims.error().problem));
    }
    const std::string user_id = (*claims)["sub"].get<std::string>();
    // A token without a session (the dev helpers mint those) names only its user.
    const std::string session_id = claims->value("session_id", "");
    // Checked here because a malformed id would make the ::uuid cast fail in the query and turn a
    // bad token into a 500.
    if (!session_id.empty() && !ids::is_uuid(session_id)) {
      return auth_error(403, "bad_jwt", "invalid claim: session_id claim must be a UUID");
    }
    // Signature and expiry alone do not show that a session was ended, so a token whose session
    // row is gone is refused here although it has not expired. Without a session id, $2 is NULL
    // and the second column is true.
    auto live = conn.exec(
        "SELECT EXISTS (SELECT 1 FROM auth.users WHERE id = $1::uuid), "
        "$2::uuid IS NULL OR EXISTS (SELECT 1 FROM auth.sessions WHERE id = $2::uuid AND user_id = $1::uuid)",
        {user_id, session_id.empty() ? std::nullopt : std::optional<std::string>(session_id)});
    if (!live) return db_failure(live.error());
    if (live->value(0, 0) != "t") return auth_error(403, "user_not_found", "User from sub claim in JWT does not exist");
    if (live->value(0, 1) != "t") return auth_error(403, "session_not_found", "Session from session_id claim in JWT does not exist");
    if (path == "user") {
      auto user = user_json(user_id);
      if (!user) return db_failure(user.error());
      return HttpResponse::json(200, *user);
    }
    const std::string scope = request.query_value("scope").value_or("global");
    if (scope != "local" && scope != "others" && scope != "global") {
      return auth_error(400, "validation_failed", "Unsupported logout scope");
    }
    std::expected<PgResult, PgError> done;
    // A token without a session id cannot say which session to delete or to keep, so for it each
    // scope reaches the last branch and ends all of the user's sessions.
    if (scope == "local" && !session_id.empty()) {
      done = conn.exec("DELETE FROM auth.sessions WHERE id = $1::uuid", {session_id});
    } else if (scope == "others" && !session_id.empty()) {
      done = conn.exec("DELETE FROM auth.sessions WHERE user_id = $1::uuid AND id <> $2::uuid", {user_id, session_id});
    } else {
      done = conn.exec("DELETE FROM auth.sessions WHERE user_id = $1::uuid", {user_id});
    }
    if (!done) return db_failure(done.error());
    return HttpResponse::empty(204);
  }

  // ---------------------------------------------------------------------------------------------
  if (path == "recover" && request.method == "POST") {
    if (over_limit("email", client, settings.rate_email)) return rate_limited();
    const std::string email = lower(trim(str(body, "email")));
    if (!valid_email(email)) return auth_error(400, "email_address_invalid", "Unable to validate email address: invalid format");
    auto result = in_transaction(conn, [&]() -> std::expected<HttpResponse, PgError> {
      auto found = lookup(email);
      if (!found) return std::unexpected(found.error());
      // The answer is the same for every address; a repeat inside the cooldown mails nothing.
      if (found->rows() == 0 || in_cooldown(opt(*found, 0, 4))) return HttpResponse::json(200, json::object());
      // The user row keeps only the hash, while the mailed link carries the token itself. The same
      // statement sets recovery_sent_at, which starts the cooldown tested above.
      const std::string token = random_token(32);
      const std::string link = config_.site_url + "/__dev/reset?token=" + token;
      auto r = conn.exec(
          "WITH u AS (UPDATE auth.users SET recovery_token_hash = $2, recovery_sent_at = now() WHERE id = $1::uuid RETURNING id) "
          "INSERT INTO auth.mail_outbox (to_email, kind, link) SELECT $3::text, 'recovery', $4::text FROM u",
          {found->text(0, 0), sha256_hex(token), email, link});
      if (!r) return std::unexpected(r.error());
      outgoing.push_back(fmt::format("[mail] to {}: Reset your Zendaro password: {}", printable(email), link));
      return HttpResponse::json(200, json::object());
    });
    return committed(std::move(result));
  }

  // ---------------------------------------------------------------------------------------------
  if (path == "authorize" && request.method == "GET") return google_authorize(request, conn);
  if (path == "__google/choose" && request.method == "POST") return google_choose(request, conn);

  // Also the answer for a known path with the wrong method, since each branch tests both.
  return auth_error(404, "not_found", "Not found");
}

// Rewrites an error for clients that did not ask for the versioned API: {"code": "not_found",
// "message": "Not found"} with status 404 becomes {"code": 404, "error_code": "not_found", "msg":
// "Not found"}. A second call changes nothing more, because "code" is then a number.
void shape_auth_error(const HttpRequest& request, HttpResponse& response) {
  if (response.status < 400) return;
  const bool versioned = names_versioned_api(request.header("x-supabase-api-version"));
  // Names the version this server speaks, not the date the client sent.
  if (versioned) response.headers.emplace_back("X-Supabase-Api-Version", std::string(kApiVersion));
  if (versioned || response.content_type.rfind("application/json", 0) != 0) return;
  // Parses without exceptions; a broken body gives a discarded value, which is no object and so
  // stays as it was.
  json body = json::parse(response.body, nullptr, false);
  // OAuth-style errors ({error, error_description}) keep their shape in both versions.
  if (!body.is_object() || !body.contains("code") || !body["code"].is_string()) return;
  // The string has to be copied before the next line overwrites "code" with the status.
  body["error_code"] = body["code"];
  body["code"] = response.status;
  body["msg"] = body.contains("message") ? body["message"] : json("");
  body.erase("message");
  // Only the body is taken from the new response, so headers already set on this one remain.
  response.body = HttpResponse::json(response.status, body).body;
}

}  // namespace zendaro::hosted
