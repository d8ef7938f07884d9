// /functions/v1/feedback_submit_v2: reports from the app's feedback form, taken without a session,
// so every field is checked strictly and the function is rate limited.
#include <regex>

#include "gateway.hpp"
#include "util/ids.hpp"

namespace zendaro::hosted {
namespace {

using nlohmann::json;

// Compared with the raw body before parsing, so JSON syntax and escapes count too. The longest
// text allowed, 4200 code points of at most 4 bytes, takes 16800 bytes as plain UTF-8 and leaves
// room for the other fields.
constexpr std::size_t kMaxFeedbackBytes = 32 * 1024;

HttpResponse refuse(std::string_view error) { return HttpResponse::json(400, {{"error", error}}); }

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é" is two bytes but one
// code point. This keeps the length limits the same for every script.
std::size_t code_points(std::string_view s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Missing, non-string and blank values all become "", so callers need a single test for emptiness.
// For "  hi " the first kept index is 2 and the last is 3, which gives substr(2, 2).
std::string trimmed(const json& body, const char* key) {
  if (!body.contains(key) || !body[key].is_string()) return {};
  const std::string s = body[key].get<std::string>();
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

// Checks run from cheapest to dearest: name, method, size, JSON, fields, and only then the
// database. The first failing check decides the error code, so a client sees one problem at a
// time.
HttpResponse Gateway::handle_functions(const HttpRequest& request, std::string_view name) {
  if (name != "feedback_submit_v2") return HttpResponse::json(404, {{"error", "not_found"}});
  if (request.method != "POST") return HttpResponse::json(405, {{"error", "method_not_allowed"}});
  if (request.body.size() > kMaxFeedbackBytes) return HttpResponse::json(413, {{"error", "too_large"}});
  const json body = parse_untrusted_json(request.body);
  if (body.is_discarded() || !body.is_object()) return refuse("invalid_json");

  // The honeypot field: people never see it, form-filling robots do.
  if (!trimmed(body, "website").empty()) return HttpResponse::json(200, {{"ok", true}});

  const std::string board = trimmed(body, "board");
  const std::string platform = trimmed(body, "platform");
  const std::string title = trimmed(body, "title");
  const std::string text = trimmed(body, "body");
  const std::string author = trimmed(body, "author_name");
  const std::string email = trimmed(body, "email");
  static const std::regex email_pattern(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)");
  if (board != "bugs" && board != "features") return refuse("invalid_board");
  if (platform != "macos" && platform != "windows" && platform != "linux") return refuse("invalid_platform");
  if (title.empty() || code_points(title) > 120) return refuse("invalid_title");
  if (code_points(text) < 10 || code_points(text) > 4200) return refuse("invalid_body");
  if (author.empty() || code_points(author) > 80) return refuse("invalid_author_name");
  if (email.size() > 254 || !std::regex_match(email, email_pattern)) return refuse("invalid_email");
  // An absent or null device_id is allowed and is stored as NULL; any other value must be a UUID
  // string.
  std::optional<std::string> device;
  if (body.contains("device_id") && !body["device_id"].is_null()) {
    if (!body["device_id"].is_string() || !ids::is_uuid(body["device_id"].get<std::string>())) return refuse("invalid_device_id");
    device = body["device_id"].get<std::string>();
  }

  auto conn_or = db().admin();
  if (!conn_or) return HttpResponse::json(503, {{"error", "unavailable"}});
  PgConnection& conn = **conn_or;
  // The result has three outcomes: an error becomes 500, false means a limit was reached and
  // becomes 429, and true means the report was stored.
  auto stored = in_transaction(conn, [&]() -> std::expected<bool, PgError> {
    // One writer at a time, so two reports cannot both slip under the hourly limits.
    auto locked = conn.exec("LOCK TABLE private.feedback IN SHARE ROW EXCLUSIVE MODE");
    if (!locked) return std::unexpected(locked.error());
    // Both counts come from one scan of the last hour. With no device, device_id = NULL is never
    // true, so the first count is 0 and the report weighs on the overall count alone.
    auto counts = conn.exec(
        "SELECT count(*) FILTER (WHERE device_id = $1::uuid), count(*) FROM private.feedback "
        "WHERE created_at > now() - interval '1 hour'",
        {device});
    if (!counts) return std::unexpected(counts.error());
    // The new report is not in the counts yet, hence >=. With a limit of 5, the fifth report finds
    // 4 and is stored, and the sixth finds 5 and is refused.
    if (std::stoi(counts->text(0, 0)) >= config_.auth.rate_feedback_device_hour ||
        std::stoi(counts->text(0, 1)) >= config_.auth.rate_feedback_hour) {
      return false;
    }
    auto inserted = conn.exec(
        "INSERT INTO private.feedback (board, platform, title, body, author_name, email, device_id) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7::uuid)",
        {board, platform, title, text, author, email, device});
    if (!inserted) return std::unexpected(inserted.error());
    return true;
  });
  if (!stored) {
    if (stored.error().connection_lost) db().drop_admin();
    return HttpResponse::json(500, {{"error", "unexpected_failure"}});
  }
  if (!*stored) return HttpResponse::json(429, {{"error", "rate_limited"}});
  return HttpResponse::json(200, {{"ok", true}});
}

}  // namespace zendaro::hosted
