// The stand-in's Google: a small account chooser in place of the provider's consent screens. It
// ends every flow with a one-time auth code bound to the flow's PKCE challenge and redirect.
#include <arpa/inet.h>
#include <fmt/format.h>

#include <algorithm>
#include <regex>

#include "crypto.hpp"
#include "gateway.hpp"
#include "util/log.hpp"

namespace zendaro::hosted {
namespace {

using nlohmann::json;

// The auth endpoint's refusals go back as JSON with one shared code and a readable message; the
// steps a person sees in the browser answer with page() instead.
HttpResponse validation_failed(std::string_view message) {
  return HttpResponse::json(400, {{"code", "validation_failed"}, {"message", message}});
}

// The title is escaped here, but content goes in as it is because it carries markup, so a caller
// must pass each outside value in it through html_escape first. Doubled braces in the template are
// how fmt writes a literal brace; {0} puts the same title in both the tab and the heading. The
// inline style works because the policy set by HttpResponse::html allows inline styles.
HttpResponse page(int status, const std::string& title, const std::string& content) {
  return HttpResponse::html(
      status,
      fmt::format("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>{0}</title>"
                  "<style>body{{font-family:sans-serif;max-width:28rem;margin:3rem auto;color:#222}}"
                  "button{{display:block;width:100%;margin:.4rem 0;padding:.6rem;text-align:left}}"
                  "input{{display:block;width:100%;margin:.3rem 0;padding:.4rem}}</style></head>"
                  "<body><h1>{0}</h1>{1}</body></html>",
                  html_escape(title), content));
}

// A loopback IP literal (127.0.0.0/8 or ::1) with any port and path, as the hosted server allows
// for native apps. Nothing before the host, and no spaces or control characters anywhere.
// scheme://host[:port] of an address, for a policy source.
std::string origin_of(const std::string& url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return "";
  const std::size_t end = url.find_first_of("/?#", scheme_end + 3);
  return url.substr(0, end);
}

// Takes the address apart by hand in three steps: scheme, authority, then host and port. The host
// must parse as an IP literal, so a name such as "localhost" fails here and has to pass the
// configured lists in allowed_redirect. Path, query and fragment are free apart from the character
// check.
bool loopback_redirect(const std::string& url) {
  std::string_view rest(url);
  if (rest.starts_with("http://")) rest.remove_prefix(7);
  else if (rest.starts_with("https://")) rest.remove_prefix(8);
  else return false;
  // Runs over the whole address, not just the host. Refusing control characters also rules out an
  // embedded NUL, which would make host.c_str() below end early and test a shorter host than the
  // one in the address.
  if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; })) return false;
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return false;
  std::string host;
  std::string_view port;
  // An IPv6 host has colons of its own, so the brackets mark where it ends: "[::1]:8080" gives
  // host "::1" and port ":8080". In both branches the port keeps its leading colon, so the one
  // check below covers both forms.
  if (authority.starts_with("[")) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = std::string(authority.substr(1, close - 1));
    port = authority.substr(close + 1);
  } else {
    const auto colon = authority.find(':');
    host = std::string(authority.substr(0, colon));
    port = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
  }
  // The sizes include the colon, so this means one to five digits. No port at all is fine, while a
  // bare ":" is refused, and so is any text after "]" that does not start with a colon.
  if (!port.empty() && (port.size() < 2 || port.size() > 6 || port[0] != ':' ||
                        !std::all_of(port.begin() + 1, port.end(), ::isdigit))) {
    return false;
  }
  unsigned char address[16] = {};
  if (inet_pton(AF_INET, host.c_str(), address) == 1) return address[0] == 127;
  static const unsigned char kLoopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return authority.starts_with("[") && inet_pton(AF_INET6, host.c_str(), address) == 1 &&
         std::equal(std::begin(address), std::end(address), std::begin(kLoopback6));
}

// Otherwise exactly http://HOST:PORT with a listed host and port, nothing before the host and no
// more than a bare "/" after the port: anything looser is an open redirect.
bool allowed_redirect(const std::string& url, const AuthSettings& settings) {
  if (loopback_redirect(url)) return true;
  constexpr std::string_view scheme = "http://";
  if (url.rfind(scheme, 0) != 0) return false;
  std::string rest = url.substr(scheme.size());
  if (rest.ends_with("/")) rest.pop_back();
  const auto colon = rest.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = rest.substr(0, colon);
  const std::string port = rest.substr(colon + 1);
  // The length limit has to come before std::stoi below: five digits always fit an int, while a
  // longer run could make it throw.
  if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit)) return false;
  return std::find(settings.redirect_hosts.begin(), settings.redirect_hosts.end(), host) != settings.redirect_hosts.end() &&
         std::find(settings.redirect_ports.begin(), settings.redirect_ports.end(), std::stoi(port)) != settings.redirect_ports.end();
}

// A stable 21-digit subject per address, like the provider's numeric ids.
std::string google_subject(const std::string& email) {
  // The same email must give the same subject on every sign-in, because it is the key of the
  // identity row. Letter case changes the hash, so finish_google_choice lower-cases the address
  // before calling this.
  std::string digits;
  for (unsigned char c : sha256("google-subject:" + email)) {
    // Each hash byte gives one digit, for example 137 % 10 = 7. SHA-256 yields 32 bytes, more than
    // the 21 needed, so the loop ends by the break. A leading zero becomes 1 below so that the id
    // keeps its 21 digits when read as a number.
    digits.push_back(static_cast<char>('0' + c % 10));
    if (digits.size() == 21) break;
  }
  if (digits[0] == '0') digits[0] = '1';
  return digits;
}

// The query goes before a fragment, so the app still finds it.
std::string with_query(const std::string& url, const std::string& query) {
  const auto hash = url.find('#');
  const std::string base = url.substr(0, hash);
  const std::string fragment = hash == std::string::npos ? std::string() : url.substr(hash);
  return base + (base.find('?') == std::string::npos ? "?" : "&") + query + fragment;
}

}  // namespace

// Starts a flow. The parameters are checked before anything is stored, and a refusal is a plain
// 400, not a redirect, because the return address is itself one of the things in question. The
// stored row ties the redirect and the PKCE challenge to this flow; later steps read them from
// there and not from the browser. The flow then ends at once through auto-approval, or shows a
// form that posts to google_choose.
HttpResponse Gateway::google_authorize(const HttpRequest& request, PgConnection& conn) {
  const AuthSettings& settings = config_.auth;
  if (request.query_value("provider").value_or("") != "google") {
    return validation_failed("Unsupported provider: provider is not enabled");
  }
  const std::string redirect_to = request.query_value("redirect_to").value_or("");
  if (!allowed_redirect(redirect_to, settings)) return validation_failed("redirect_to is not an allowed address");
  const std::string challenge = request.query_value("code_challenge").value_or("");
  std::string method = request.query_value("code_challenge_method").value_or("");
  // The lower-cased form is also what gets stored, so "S256" and "s256" are the same from here on.
  // A missing method stays empty and is refused below, not taken as plain.
  std::transform(method.begin(), method.end(), method.begin(), ::tolower);
  static const std::regex challenge_pattern("^[A-Za-z0-9._~-]{43,128}$");
  if (challenge.empty()) return validation_failed("PKCE flow requires code_challenge");
  if (!std::regex_match(challenge, challenge_pattern)) return validation_failed("code_challenge is malformed");
  if (method != "s256" && !(method == "plain" && settings.allow_plain_pkce)) {
    return validation_failed("code_challenge_method must be s256");
  }
  // Only the hash of the token is stored; the token itself travels in the form's hidden field, and
  // google_choose hashes it again to find the row. An empty login_hint is stored as NULL by
  // nullif.
  const std::string flow_token = random_token(32);
  const std::string login_hint = request.query_value("login_hint").value_or("");
  auto flow = conn.exec(
      "INSERT INTO auth.flow_state (flow_token_hash, code_challenge, code_challenge_method, provider, redirect_to, login_hint) "
      "VALUES ($1, $2, $3, 'google', $4, nullif($5::text, '')) RETURNING id::text",
      {sha256_hex(flow_token), challenge, method, redirect_to, login_hint});
  if (!flow) return validation_failed("The sign-in could not start");

  if (settings.auto_approve && !login_hint.empty()) {
    FakeGoogleAccount account{login_hint, "", "", ""};
    for (const auto& a : settings.google_accounts) {
      if (a.email == login_hint) account = a;
    }
    if (account.full_name.empty()) account.full_name = login_hint.substr(0, login_hint.find('@'));
    return finish_google_choice(conn, flow->text(0, 0), redirect_to, account);
  }

  std::string content = "<p>to continue to Zendaro</p><form method=\"post\" action=\"/auth/v1/__google/choose\">";
  content += fmt::format("<input type=\"hidden\" name=\"flow\" value=\"{}\">", html_escape(flow_token));
  for (std::size_t i = 0; i < settings.google_accounts.size(); ++i) {
    const auto& a = settings.google_accounts[i];
    // The button's value is the account's position in the configured list, which google_choose
    // uses as an index into the same list. Names and addresses are escaped because page() inserts
    // content as it stands.
    content += fmt::format("<button name=\"choice\" value=\"{}\">{}<br><small>{}</small></button>", i,
                           html_escape(a.full_name), html_escape(a.email));
  }
  content +=
      "<fieldset><legend>Use another account</legend>"
      "<input name=\"email\" type=\"email\" placeholder=\"Email\" aria-label=\"Email\">"
      "<input name=\"name\" placeholder=\"Name\" aria-label=\"Name\">"
      "<button name=\"choice\" value=\"other\">Use another account</button></fieldset>"
      "<button name=\"choice\" value=\"cancel\">Cancel</button></form>";
  HttpResponse chooser = page(200, "Choose an account", content);
  // A browser holds a form's redirect to form-action too: the flow's own (already allowed) return
  // address must be named, or every choice would stop on this page.
  for (auto& [name, value] : chooser.headers) {
    // The existing header is rewritten, not joined by another: browsers enforce every policy they
    // receive, so the first one's form-action 'self' would still stop the redirect.
    if (name == "Content-Security-Policy") {
      value = "default-src 'none'; style-src 'unsafe-inline'; form-action 'self' " + origin_of(redirect_to);
    }
  }
  return chooser;
}

// Handles the chooser's form post. The flow is claimed before the choice is looked at, so a
// cancel, a bad address or an unknown account uses it up as well, and those pages send the user
// back to the start. The redirect comes from the claimed row, so it is the one google_authorize
// checked, whatever the form holds.
HttpResponse Gateway::google_choose(const HttpRequest& request, PgConnection& conn) {
  const QueryPairs form = parse_query(request.body);
  const auto field = [&](std::string_view name) {
    for (const auto& [k, v] : form) {
      if (k == name) return v;
    }
    return std::string();
  };
  // Single use: the first answer claims the flow.
  auto flow = conn.exec(
      "UPDATE auth.flow_state SET chosen_at = now() WHERE flow_token_hash = $1 AND chosen_at IS NULL "
      "AND created_at > now() - make_interval(secs => $2::int) RETURNING id::text, redirect_to",
      {sha256_hex(field("flow")), std::to_string(config_.auth.flow_expiry_seconds)});
  // An unknown token, an expired flow, one already answered and a failed query all end here with
  // the same page. Of two posts of the same form, the second finds chosen_at set and updates no
  // row.
  if (!flow || flow->rows() == 0) {
    return page(400, "This sign-in has expired", "<p>Start the sign-in again from Zendaro.</p>");
  }
  const std::string flow_id = flow->text(0, 0);
  const std::string redirect_to = flow->text(0, 1);
  const std::string choice = field("choice");
  if (choice == "cancel") {
    // A 303 makes the browser follow with a GET, so the form's fields are not posted on to the
    // app.
    return HttpResponse::redirect(
        303, with_query(redirect_to, "error=access_denied&error_code=access_denied&error_description=" +
                                         url_encode("The sign-in was cancelled.")));
  }
  FakeGoogleAccount account;
  if (choice == "other") {
    static const std::regex email_pattern(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)");
    account.email = field("email");
    std::transform(account.email.begin(), account.email.end(), account.email.begin(), ::tolower);
    account.full_name = field("name");
    if (!std::regex_match(account.email, email_pattern) || account.email.size() > 254) {
      return page(400, "Enter a valid email address", "<p>Start the sign-in again from Zendaro.</p>");
    }
    if (account.full_name.empty()) account.full_name = account.email.substr(0, account.email.find('@'));
  } else {
    std::size_t index = 0;
    try {
      // std::stoul throws on text without a leading number or on one too large; the catch turns
      // that into size(), so the range check below refuses it like any other bad index. "-1" does
      // not throw but wraps to a huge value, which the same check stops.
      index = std::stoul(choice);
    } catch (...) {
      index = config_.auth.google_accounts.size();
    }
    if (index >= config_.auth.google_accounts.size()) {
      return page(400, "Unknown account", "<p>Start the sign-in again from Zendaro.</p>");
    }
    account = config_.auth.google_accounts[index];
  }
  return finish_google_choice(conn, flow_id, redirect_to, account);
}

// Both ways through the chooser end here. One transaction finds or creates the user, links the
// identity and attaches the code to the flow; the redirect is sent only once all of it has
// succeeded. The raw code exists only in that redirect, as the row keeps its hash.
HttpResponse Gateway::finish_google_choice(PgConnection& conn, const std::string& flow_id, const std::string& redirect_to,
                                           const FakeGoogleAccount& account) {
  const std::string email = [&] {
    std::string e = account.email;
    std::transform(e.begin(), e.end(), e.begin(), ::tolower);
    return e;
  }();
  const std::string subject = google_subject(email);
  json metadata = {{"email", email},        {"email_verified", true},
                   {"full_name", account.full_name}, {"name", account.full_name},
                   {"picture", account.picture},     {"avatar_url", account.picture},
                   {"sub", subject},                 {"iss", "https://accounts.google.com"},
                   {"provider_id", subject},         {"phone_verified", false}};
  if (!account.given_name.empty()) metadata["given_name"] = account.given_name;
  const std::string code = random_token(32);

  // FOR UPDATE holds the user's row until the transaction ends, so the confirmed state read here
  // is still true when it picks the update below. Each failed statement returns its error at once,
  // which leaves done without a value and the browser without a code.
  auto done = in_transaction(conn, [&]() -> std::expected<std::string, PgError> {
    auto found = conn.exec(
        "SELECT id::text, email_confirmed_at IS NOT NULL FROM auth.users WHERE email = $1 FOR UPDATE", {email});
    if (!found) return std::unexpected(found.error());
    std::string user_id;
    if (found->rows() == 0) {
      auto created = conn.exec(
          "INSERT INTO auth.users (email, email_confirmed_at, raw_user_meta_data, raw_app_meta_data) "
          "VALUES ($1, now(), $2::jsonb, '{\"provider\":\"google\",\"providers\":[\"google\"]}') RETURNING id::text",
          {email, metadata.dump()});
      if (!created) return std::unexpected(created.error());
      user_id = created->text(0, 0);
    } else {
      user_id = found->text(0, 0);
      const bool confirmed = found->value(0, 1) == "t";
      // Whoever registered this address unconfirmed did not prove it: their password goes.
      auto updated = conn.exec(
          confirmed
              ? "UPDATE auth.users SET raw_user_meta_data = $2::jsonb || raw_user_meta_data, updated_at = now(), "
                "raw_app_meta_data = jsonb_set(raw_app_meta_data, '{providers}', "
                "  (SELECT to_jsonb(array_agg(DISTINCT p)) FROM jsonb_array_elements_text("
                "     coalesce(raw_app_meta_data->'providers', '[]') || '[\"google\"]') p)) WHERE id = $1::uuid"
              : "UPDATE auth.users SET email_confirmed_at = now(), encrypted_password = NULL, "
                "confirmation_code_hash = NULL, otp_attempts = 0, raw_user_meta_data = $2::jsonb, updated_at = now(), "
                "raw_app_meta_data = '{\"provider\":\"google\",\"providers\":[\"google\"]}' WHERE id = $1::uuid",
          {user_id, metadata.dump()});
      if (!updated) return std::unexpected(updated.error());
      // Clearing the password does not end sessions that are already open, so those of the
      // unproven registration are deleted too, in the same transaction.
      if (!confirmed) {
        auto ended = conn.exec("DELETE FROM auth.sessions WHERE user_id = $1::uuid", {user_id});
        if (!ended) return std::unexpected(ended.error());
      }
    }
    // A repeated sign-in hits the conflict and refreshes the identity data; the row's user_id is
    // not in the update, so the identity stays with the user it was first linked to.
    auto identity = conn.exec(
        "INSERT INTO auth.identities (user_id, provider, provider_id, identity_data) VALUES ($1::uuid, 'google', $2, $3::jsonb) "
        "ON CONFLICT (provider, provider_id) DO UPDATE SET identity_data = excluded.identity_data, updated_at = now()",
        {user_id, subject, metadata.dump()});
    if (!identity) return std::unexpected(identity.error());
    // Setting chosen_at again matters for auto-approval, which comes here without google_choose
    // having claimed the flow.
    auto flow = conn.exec(
        "UPDATE auth.flow_state SET user_id = $2::uuid, auth_code_hash = $3, auth_code_issued_at = now(), chosen_at = now() "
        "WHERE id = $1::uuid",
        {flow_id, user_id, sha256_hex(code)});
    if (!flow) return std::unexpected(flow.error());
    return user_id;
  });
  if (!done) {
    // Dropping the connection makes the next admin() call open a new one. It also destroys the
    // object that conn may refer to, so conn must not be used after this line.
    if (done.error().connection_lost) db().drop_admin();
    log::error("[AUTH] Google sign-in failed ({}): {}", done.error().sqlstate, done.error().message);
    return page(500, "Something went wrong", "<p>Start the sign-in again from Zendaro.</p>");
  }
  return HttpResponse::redirect(303, with_query(redirect_to, "code=" + url_encode(code)));
}

// Serves both halves of the password reset: a GET with the token in the query shows the form, a
// POST with token and password sets the new one. The token is checked on both, and only a
// successful POST clears it, so opening the link does not use it up.
HttpResponse Gateway::handle_reset_page(const HttpRequest& request) {
  auto conn_or = db().admin();
  if (!conn_or) return page(503, "Try again in a moment", "<p>The service is unavailable.</p>");
  PgConnection& conn = **conn_or;
  const bool post = request.method == "POST";
  // If a field is repeated, the loop below keeps its last value, unlike google_choose, which takes
  // the first.
  const QueryPairs form = post ? parse_query(request.body) : request.query;
  std::string token;
  std::string password;
  for (const auto& [k, v] : form) {
    if (k == "token") token = v;
    if (k == "password") password = v;
  }
  const auto valid = conn.exec(
      "SELECT id::text FROM auth.users WHERE recovery_token_hash = $1 "
      "AND recovery_sent_at > now() - make_interval(secs => $2::int)",
      {sha256_hex(token), std::to_string(config_.auth.recovery_expiry_seconds)});
  if (!valid || valid->rows() == 0) {
    return page(400, "This link has expired", "<p>Ask Zendaro for a new link to reset your password.</p>");
  }
  // The token is carried in a hidden field, so a refused password can be corrected on the same
  // page. The typed password is not put back into the form.
  const std::string form_html = fmt::format(
      "<form method=\"post\" action=\"/__dev/reset\"><input type=\"hidden\" name=\"token\" value=\"{}\">"
      "<input name=\"password\" type=\"password\" aria-label=\"New password\" placeholder=\"New password\" minlength=\"{}\">"
      "<button>Set the new password</button></form>",
      html_escape(token), config_.auth.password_min_length);
  if (!post) return page(200, "Choose a new password", form_html);
  if (static_cast<int>(password.size()) < config_.auth.password_min_length) {
    return page(400, "Choose a new password",
                fmt::format("<p>Use at least {} characters.</p>", config_.auth.password_min_length) + form_html);
  }
  // The limit counts bytes, not characters, so an "é" in UTF-8 uses two. bcrypt ignores input past
  // its limit, and two passwords that differ only after that point would both be accepted.
  if (password.size() > kMaxPasswordBytes) {
    return page(400, "Choose a new password",
                fmt::format("<p>Use at most {} bytes: a longer password would not be checked whole.</p>", kMaxPasswordBytes) +
                    form_html);
  }
  // PostgreSQL text cannot hold U+0000; cut at one, the password would be another.
  if (password.find('\0') != std::string::npos) {
    return page(400, "Choose a new password", "<p>The password must not contain NUL characters.</p>" + form_html);
  }
  auto changed = in_transaction(conn, [&]() -> std::expected<PgResult, PgError> {
    // Clearing the token hash ends the link's use. The coalesce keeps an earlier confirmation time
    // and otherwise confirms the address now. If this update fails, the lambda returns before the
    // sessions are touched.
    auto r = conn.exec(
        "UPDATE auth.users SET encrypted_password = extensions.crypt($2::text, extensions.gen_salt('bf', $3::int)), "
        "recovery_token_hash = NULL, email_confirmed_at = coalesce(email_confirmed_at, now()), updated_at = now() "
        "WHERE id = $1::uuid",
        {valid->text(0, 0), password, std::to_string(config_.auth.bcrypt_cost)});
    if (!r) return r;
    // Every device signs in again with the new password.
    return conn.exec("DELETE FROM auth.sessions WHERE user_id = $1::uuid", {valid->text(0, 0)});
  });
  if (!changed) return page(500, "Something went wrong", "<p>Try the link again.</p>");
  return page(200, "Your password was changed", "<p>Go back to Zendaro and sign in with it.</p>");
}

}  // namespace zendaro::hosted
