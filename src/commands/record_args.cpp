/*
 * Builds argument keys from field names: underscores are dropped and the next other character is
 * upper-cased, so "a__b_" becomes "aB".
 */
#include "commands/record_args.hpp"

#include <cctype>

namespace zendaro::record_args {

std::string camel_key(std::string_view name) {
  std::string out;
  bool upper = false;
  for (const char c : name) {
    if (c == '_') {
      upper = true;
      continue;
    }
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF.
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return out;
}

}  // namespace zendaro::record_args
