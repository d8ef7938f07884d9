#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zendaro::hosted {

inline constexpr std::size_t kMaxBodyBytes = 5 * 1024 * 1024;
// The hosted gateway's limit on the request target (path and query as sent).
inline constexpr std::size_t kMaxTargetBytes = 16 * 1024;
// Far above anything the app sends; deeper input would overflow the stack of every recursive
// walk (copy, dump, comparison) after the parse.
inline constexpr int kMaxJsonDepth = 64;

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;
  std::string path;
  QueryPairs query;  // decoded, in the order sent, duplicates kept
  std::map<std::string, std::string> headers;  // lower-case names; repeated headers joined by ", "
  std::string body;
  std::string peer;
  std::size_t target_size = 0;  // bytes of the path and query as sent, before decoding

  std::string header(std::string_view name) const;
  std::optional<std::string> query_value(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;

  static HttpResponse json(int status, const nlohmann::json& value);
  static HttpResponse json_text(int status, std::string text);
  static HttpResponse empty(int status);
  static HttpResponse html(int status, std::string text);
  static HttpResponse redirect(int status, std::string location);
};

std::string url_decode(std::string_view text, bool plus_is_space);
std::string url_encode(std::string_view text);
QueryPairs parse_query(std::string_view raw);
std::string html_escape(std::string_view text);

// Parses caller-sent JSON; a discarded value when the text is not JSON or is nested deeper than
// kMaxJsonDepth, which *too_deep then tells apart. The depth is checked while parsing, so a deep
// value is never built.
nlohmann::json parse_untrusted_json(std::string_view text, bool* too_deep = nullptr);

// The handler runs on a worker thread; the HTTP loop itself never waits for the database.
class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  HttpServer(Handler handler, std::size_t workers);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Only loopback addresses are accepted; anything else is refused before a socket opens.
  std::expected<void, std::string> listen(const std::string& host, int port);
  // Runs until SIGINT or SIGTERM.
  void run();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace zendaro::hosted
