#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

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

// A check of one field's argument, run as soon as it is read: a value the command cannot take is
// refused before the later arguments are read, so the first bad argument is the one named.
template <class R>
struct ArgCheck {
  std::string_view field;
  void (*check)(ArgReader& args, std::string_view key, const R& record);
};

template <FieldRecord R>
R read_args(ArgReader& args, std::initializer_list<ArgCheck<R>> checks = {}) {
  static const auto keys = [] {
    std::vector<std::string> out;
    for (const auto& field : record_fields::flat_fields<R>()) out.push_back(record_args::camel_key(field.name));
    return out;
  }();
  R record{};
  std::size_t index = 0;
  record_fields::for_each_field(record, [&](std::string_view name, unsigned, auto& target) {
    const std::string& key = keys[index++];
    record_args::read_arg(args, key, target);
    for (const auto& check : checks)
      if (check.field == name) check.check(args, key, record);
  });
  return record;
}

}  // namespace zendaro
