#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "models/record_fields.hpp"
#include "registry/args.hpp"

namespace zendaro {

// A request record read from a command's arguments: each field under the camelCase form of its
// name ("productive_time" is `productiveTime`), in field order, with the argument reader's own
// reads and texts (an optional member is an optional argument).
namespace record_args {

std::string camel_key(std::string_view name);

template <class T>
void read_arg(ArgReader& args, std::string_view key, T& target) {
  if constexpr (std::is_same_v<T, std::string>) target = args.text(key);
  else if constexpr (std::is_same_v<T, std::optional<std::string>>) target = args.opt_text(key);
  else if constexpr (std::is_same_v<T, bool>) target = args.boolean(key);
  else if constexpr (std::is_same_v<T, std::optional<bool>>) target = args.opt_bool(key);
  else if constexpr (std::is_same_v<T, std::int64_t>) target = args.int64(key);
  else if constexpr (std::is_same_v<T, std::optional<std::int64_t>>) target = args.opt_int64(key);
  else if constexpr (std::is_same_v<T, double>) target = args.number(key);
  else if constexpr (std::is_same_v<T, std::optional<double>>) target = args.opt_number(key);
  else static_assert(record_fields::kUnsupported<T>, "no argument read for this member type");
}

}  // namespace record_args

template <FieldRecord R>
R read_args(ArgReader& args) {
  static const auto keys = [] {
    std::array<std::string, RecordInfo<R>::kFields.size()> out;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = record_args::camel_key(RecordInfo<R>::kFields[i].name);
    return out;
  }();
  R record{};
  for (std::size_t i = 0; i < keys.size(); ++i)
    std::visit([&](auto member) { record_args::read_arg(args, keys[i], record.*member); },
               RecordInfo<R>::kFields[i].member);
  return record;
}

}  // namespace zendaro
