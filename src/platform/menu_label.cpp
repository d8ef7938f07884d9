/*
 * Escapes a label in one pass that consumes doubled ampersands as pairs: "a_b && c" becomes "a__b
 * & c", and "&&&" becomes "&&".
 */
#include "platform/menu_label.hpp"

namespace zendaro::platform {

std::string gtk_menu_label(std::string_view label) {
  std::string out;
  out.reserve(label.size() + 4);
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char c = label[i];
    if (c == '_') {
      out += "__";
    } else if (c == '&' && i + 1 < label.size() && label[i + 1] == '&') {
      out.push_back('&');
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace zendaro::platform
