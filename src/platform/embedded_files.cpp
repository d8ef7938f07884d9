/*
 * Turns a request path into a relative file key in three steps: cut the query and fragment, decode
 * the escapes once, then rebuild the path segment by segment. Decoding comes before splitting, so
 * "%2e%2e" is refused just as ".." is.
 */
#include "platform/embedded_files.hpp"

namespace zendaro::platform {

namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<std::string> embedded_path_for_request(std::string_view request_path) {
  // Query and fragment never name a file.
  request_path = request_path.substr(0, request_path.find_first_of("?#"));
  std::string decoded;
  for (size_t i = 0; i < request_path.size(); ++i) {
    char c = request_path[i];
    if (c == '%') {
      // Both digits must exist: "a%4" is refused.
      if (i + 2 >= request_path.size()) return std::nullopt;
      int hi = hex_value(request_path[i + 1]), lo = hex_value(request_path[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // "%41" becomes 4 * 16 + 1 = 65, the letter A.
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    if (c == '\0' || c == '\\') return std::nullopt;
    decoded.push_back(c);
  }
  std::string out;
  size_t start = 0;
  while (start <= decoded.size()) {
    size_t end = decoded.find('/', start);
    if (end == std::string::npos) end = decoded.size();
    std::string_view segment(decoded.data() + start, end - start);
    if (segment == "..") return std::nullopt;
    // Empty and "." segments are dropped, so "//assets/./a.js" gives "assets/a.js".
    if (!segment.empty() && segment != ".") {
      if (!out.empty()) out.push_back('/');
      out.append(segment);
    }
    start = end + 1;
  }
  // Reached for "/", "" and "/./", where no segment is left.
  if (out.empty()) return std::string("index.html");
  return out;
}

}  // namespace zendaro::platform
