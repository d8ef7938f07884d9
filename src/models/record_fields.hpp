#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "errors/error.hpp"
#include "models/sql_cell.hpp"

// One field list per record drives its JSON form, its request reader, its row reader and the
// values its repository binds. A field is a name (the JSON key, the request key and the column)
// and a member; the uses say which statements and requests it takes part in beyond the JSON form
// and the row read, which every field has.
//
// Supported member types: std::string, bool, std::int32_t, std::int64_t, double, the optionals of
// these, and a nested record that has a field list of its own: written as a JSON object and stored
// as its JSON text, or, when embedded, its fields standing in the field's place.

namespace zendaro {

enum FieldUse : unsigned {
  kInserted = 1u << 0,   // an insert names the column; every other column takes its table default
  kUpdated = 1u << 1,    // an update writes the column from the record
  kRequested = 1u << 2,  // an update request may carry it, by key or by position
  kApplied = 1u << 3,    // a value the request gives is copied onto the record
  kLenient = 1u << 4,    // a row cell of another storage class (or text not UTF-8) reads as the record's default
  // A nested record whose own fields stand in this one's place, as keys, columns and arguments;
  // they take this field's other uses besides their own. The field's name is only its label.
  kEmbedded = 1u << 5,
};

template <class Record, class... Values>
struct Field {
  using Member = std::variant<Values Record::*...>;
  std::string_view name;
  Member member;
  unsigned uses = 0;
};

namespace record_fields {

template <class Derived, class T, class Base>
constexpr T Derived::*derived_member(T Base::*member) {
  return member;
}

}  // namespace record_fields

// A base's field list as its derived record's: the same names and members, each field taking
// `uses` besides its own. Records that share a run of fields derive from one base that lists them.
template <class Derived, class Base, class... Values, std::size_t N>
constexpr auto inherit_fields(const std::array<Field<Base, Values...>, N>& base, unsigned uses = 0) {
  static_assert(std::is_base_of_v<Base, Derived>);
  using Out = Field<Derived, Values...>;
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<Out, N>{{Out{
        base[I].name,
        std::visit([](auto member) { return typename Out::Member(record_fields::derived_member<Derived>(member)); },
                   base[I].member),
        base[I].uses | uses}...}};
  }(std::make_index_sequence<N>{});
}

// Field lists one after the other: a record's list from its own fields and its base's.
template <class F, std::size_t... N>
constexpr auto join_fields(const std::array<F, N>&... parts) {
  return std::apply([](const auto&... field) { return std::array<F, sizeof...(field)>{{field...}}; },
                    std::tuple_cat(parts...));
}

// Specialised beside each record: `kName` (the struct name in reader texts) and `kFields`.
template <class Record>
struct RecordInfo;

template <class T>
concept FieldRecord = requires { RecordInfo<T>::kFields; };

// A request that cannot be read; what() is the reader's message ("missing field `enabled`").
class RecordReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One stored row: its column names and values, as the repository read them.
struct RowCells {
  std::vector<std::string_view> names;
  std::vector<SqlCell> values;
};

// A value to bind, by storage class (booleans and whole numbers are integers).
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

namespace record_fields {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// The value type a request gives for a member: the optional's value for an optional member.
template <class T>
struct given {
  using type = T;
};
template <class T>
struct given<std::optional<T>> {
  using type = T;
};
template <class T>
using Given = typename given<T>::type;

template <class>
inline constexpr bool kUnsupported = false;

// ---- value readers with the texts callers match ------------------------------------------

[[noreturn]] void invalid_type(const nlohmann::json& value, std::string_view expected);
std::string read_text(const nlohmann::json& value);
bool read_bool(const nlohmann::json& value);
// Only a JSON integer is an int: 30.0 and 3e1 are refused although their value is whole.
std::int32_t read_int(const nlohmann::json& value);
std::int64_t read_int64(const nlohmann::json& value);
double read_real(const nlohmann::json& value);

struct FieldSlot {
  std::string_view name;
  bool required;
};
// An object by key or an array by position, with the length and missing-field texts. `read` gets
// each present value (a required field also gets nulls, to refuse them) with its slot's index.
void read_struct(const nlohmann::json& value, std::string_view struct_name, std::span<const FieldSlot> slots,
                 const std::function<void(std::size_t, const nlohmann::json&)>& read);

// The JSON value of a stored document, or nullopt for a text that does not parse or repeats a key
// (the parsed value would silently keep only one of them).
std::optional<nlohmann::json> parse_document(std::string_view text);
bool is_blank(std::string_view text);
// Strict: a text that is not UTF-8 is a Serialization error, not silently replaced.
Result<std::string> dump_strict(const nlohmann::ordered_json& value);

// Reads a row's cells by column name with the storage classes each member type accepts.
class RowReader {
 public:
  explicit RowReader(const RowCells& row) : row_(row) {}
  // NULL is refused unless optional.
  Result<std::optional<std::string>> text(std::string_view name, bool optional) const;
  Result<std::int64_t> integer(std::string_view name) const;
  // The same, or NULL.
  Result<std::optional<std::int64_t>> optional_integer(std::string_view name) const;
  Result<std::int32_t> int32(std::string_view name) const;
  // REAL, or an INTEGER read as its value.
  Result<double> real(std::string_view name) const;
  // The same, or NULL.
  Result<std::optional<double>> optional_real(std::string_view name) const;

 private:
  Result<const SqlCell*> column(std::string_view name, std::size_t& index) const;
  const RowCells& row_;
  // Fields are mostly read in the cells' order: where the next read is expected to be found.
  mutable std::size_t next_ = 0;
};

// ---- the fields in order -------------------------------------------------------------------

// Calls each(name, uses, value) for every field of the record in order, an embedded record's
// fields in its place. `Record` is the record type or its const form.
template <class Record, class Each>
void for_each_field(Record& record, Each&& each, unsigned inherited = 0);

template <std::size_t I, class Record, class Each>
void visit_field(Record& record, Each& each, unsigned inherited) {
  constexpr const auto& field = RecordInfo<std::remove_const_t<Record>>::kFields[I];
  constexpr auto member = std::get<field.member.index()>(field.member);
  const unsigned uses = (field.uses | inherited) & ~kEmbedded;
  if constexpr ((field.uses & kEmbedded) != 0) for_each_field(record.*member, each, uses);
  else each(field.name, uses, record.*member);
}

template <class Record, class Each>
void for_each_field(Record& record, Each&& each, unsigned inherited) {
  constexpr std::size_t kCount = RecordInfo<std::remove_const_t<Record>>::kFields.size();
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (visit_field<I>(record, each, inherited), ...);
  }(std::make_index_sequence<kCount>{});
}

// The same for the field at `index` of that order only.
template <class Record, class Each>
void field_at(Record& record, std::size_t index, Each&& each) {
  std::size_t i = 0;
  for_each_field(record, [&](std::string_view, unsigned, auto& value) {
    if (i++ == index) each(value);
  });
}

struct FlatField {
  std::string_view name;
  unsigned uses;
};

// The names and uses of the fields in that order: the record's keys, columns and arguments.
template <FieldRecord R>
const std::vector<FlatField>& flat_fields() {
  static const std::vector<FlatField> fields = [] {
    std::vector<FlatField> out;
    const R blank{};
    for_each_field(blank, [&](std::string_view name, unsigned uses, const auto&) { out.push_back({name, uses}); });
    return out;
  }();
  return fields;
}

// ---- JSON out ------------------------------------------------------------------------------

template <FieldRecord R>
nlohmann::ordered_json to_object(const R& record);

template <class T>
nlohmann::ordered_json value_json(const T& value) {
  if constexpr (is_optional<T>::value) return value ? value_json(*value) : nlohmann::ordered_json(nullptr);
  else if constexpr (FieldRecord<T>) return to_object(value);
  else return nlohmann::ordered_json(value);
}

// Field names of a record without embedded records, all distinct: its keys can be appended
// without looking for each first.
template <FieldRecord R>
constexpr bool appendable_fields() {
  const auto& fields = RecordInfo<R>::kFields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].uses & kEmbedded) return false;
    for (std::size_t j = i + 1; j < fields.size(); ++j) {
      if (fields[i].name == fields[j].name) return false;
    }
  }
  return true;
}

// Keys in field order; doubles keep their fraction (8.0).
template <FieldRecord R>
nlohmann::ordered_json to_object(const R& record) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  if constexpr (appendable_fields<R>()) {
    // A long list of rows spent a good part of its answer's time looking up keys it was adding.
    auto& members = out.get_ref<nlohmann::ordered_json::object_t&>();
    members.reserve(RecordInfo<R>::kFields.size());
    for_each_field(record, [&](std::string_view name, unsigned, const auto& value) {
      members.emplace_back(std::string(name), value_json(value));
    });
  } else {
    for_each_field(record, [&](std::string_view name, unsigned, const auto& value) {
      out[std::string(name)] = value_json(value);
    });
  }
  return out;
}

// ---- requests in ---------------------------------------------------------------------------

template <FieldRecord R>
R read_record(const nlohmann::json& value);

template <class T>
void read_value(const nlohmann::json& value, T& target) {
  if constexpr (is_optional<T>::value) {
    typename T::value_type read;
    read_value(value, read);
    target = std::move(read);
  } else if constexpr (std::is_same_v<T, std::string>) {
    target = read_text(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    target = read_bool(value);
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    target = read_int(value);
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    target = read_int64(value);
  } else if constexpr (std::is_same_v<T, double>) {
    target = read_real(value);
  } else if constexpr (FieldRecord<T>) {
    target = read_record<T>(value);
  } else {
    static_assert(kUnsupported<T>, "no request reader for this member type");
  }
}

// A whole record: a field is required unless its member is optional; absent optional fields keep
// the record's defaults.
template <FieldRecord R>
R read_record(const nlohmann::json& value) {
  static const auto slots = [] {
    std::vector<FieldSlot> out;
    const R blank{};
    for_each_field(blank, [&](std::string_view name, unsigned, const auto& value) {
      out.push_back({name, !is_optional<std::remove_cvref_t<decltype(value)>>::value});
    });
    return out;
  }();
  R record{};
  read_struct(value, RecordInfo<R>::kName, slots, [&](std::size_t i, const nlohmann::json& v) {
    field_at(record, i, [&](auto& target) { read_value(v, target); });
  });
  return record;
}

// Some fields of a record, each one given or not (absent and null both mean "not given").
template <FieldRecord R>
class RecordPatch {
  static_assert(std::ranges::none_of(RecordInfo<R>::kFields, [](const auto& field) { return field.uses & kEmbedded; }),
                "a patch gives its record's own fields, none embedded");

 public:
  static constexpr std::size_t kSize = RecordInfo<R>::kFields.size();

  template <class T>
  bool has(T R::*member) const {
    return given_.test(index_of(member));
  }
  template <class T>
  std::optional<Given<T>> get(T R::*member) const {
    if (!has(member)) return std::nullopt;
    return std::optional<Given<T>>(values_.*member);
  }
  template <class T>
  void set(T R::*member, Given<T> value) {
    values_.*member = std::move(value);
    given_.set(index_of(member));
  }
  // Copies each given field that has `use` onto target; the others keep their value.
  void apply_to(R& target, unsigned use) const {
    const auto& fields = RecordInfo<R>::kFields;
    for (std::size_t i = 0; i < kSize; ++i)
      if (given_.test(i) && (fields[i].uses & use))
        std::visit([&](auto member) { target.*member = values_.*member; }, fields[i].member);
  }

  // Reads the fields that have `use`, by key or in their order by position; none is required.
  static RecordPatch read(const nlohmann::json& value, std::string_view struct_name, unsigned use) {
    const auto& fields = RecordInfo<R>::kFields;
    std::vector<FieldSlot> slots;
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < kSize; ++i)
      if (fields[i].uses & use) {
        slots.push_back({fields[i].name, false});
        indexes.push_back(i);
      }
    RecordPatch patch;
    read_struct(value, struct_name, slots, [&](std::size_t slot, const nlohmann::json& v) {
      const std::size_t i = indexes[slot];
      std::visit([&](auto member) { read_value(v, patch.values_.*member); }, fields[i].member);
      patch.given_.set(i);
    });
    return patch;
  }

 private:
  // A member outside the field list is a programming error; bitset::test then throws.
  template <class T>
  static std::size_t index_of(T R::*member) {
    const auto& fields = RecordInfo<R>::kFields;
    for (std::size_t i = 0; i < kSize; ++i)
      if (const auto* candidate = std::get_if<T R::*>(&fields[i].member); candidate && *candidate == member) return i;
    return kSize;
  }

  R values_{};
  std::bitset<kSize> given_;
};

// ---- rows in -------------------------------------------------------------------------------

// A stored document: the default record when the text is blank or not a readable record.
template <FieldRecord R>
R read_stored(std::string_view text) {
  if (is_blank(text)) return R{};
  const auto value = parse_document(text);
  if (!value) return R{};
  try {
    return read_record<R>(*value);
  } catch (const std::exception&) {
    return R{};
  }
}

template <class T>
Status read_cell(const RowReader& reader, std::string_view name, T& target) {
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>>) {
    auto value = reader.text(name, is_optional<T>::value);
    if (!value) return fail(value.error());
    if constexpr (is_optional<T>::value) target = std::move(*value);
    else target = std::move(**value);
  } else if constexpr (std::is_same_v<T, bool>) {
    auto value = reader.integer(name);
    if (!value) return fail(value.error());
    target = *value != 0;
  } else if constexpr (std::is_same_v<T, std::optional<std::int64_t>>) {
    auto value = reader.optional_integer(name);
    if (!value) return fail(value.error());
    target = *value;
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    auto value = reader.int32(name);
    if (!value) return fail(value.error());
    target = *value;
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    auto value = reader.integer(name);
    if (!value) return fail(value.error());
    target = *value;
  } else if constexpr (std::is_same_v<T, double>) {
    auto value = reader.real(name);
    if (!value) return fail(value.error());
    target = *value;
  } else if constexpr (std::is_same_v<T, std::optional<double>>) {
    auto value = reader.optional_real(name);
    if (!value) return fail(value.error());
    target = *value;
  } else if constexpr (FieldRecord<T>) {
    auto value = reader.text(name, false);
    if (!value) return fail(value.error());
    target = read_stored<T>(**value);
  } else {
    static_assert(kUnsupported<T>, "no row reader for this member type");
  }
  return {};
}

// Reads a record by column name; extra columns are ignored. A missing column, a NULL outside the
// optionals or a value of another storage class fails the read (as a Database error); a stored
// document falls back to its record's defaults, and a kLenient field to the record's default.
// Documents are read before the plain columns, so a row with several bad cells always reports the
// same one.
template <FieldRecord R>
Result<R> read_row(const RowCells& row) {
  const RowReader reader(row);
  R record{};
  Status failed;
  for (const bool documents : {true, false}) {
    for_each_field(record, [&](std::string_view name, unsigned uses, auto& target) {
      using T = std::remove_cvref_t<decltype(target)>;
      if (!failed || FieldRecord<T> != documents) return;
      Status read = read_cell(reader, name, target);
      // A failed read leaves the member as the record initialised it.
      if (!read && !(uses & kLenient)) failed = std::move(read);
    });
    if (!failed) return fail(failed.error());
  }
  return record;
}

// ---- binds out -----------------------------------------------------------------------------

template <FieldRecord R>
std::vector<std::string_view> column_names(unsigned use) {
  std::vector<std::string_view> names;
  for (const auto& field : flat_fields<R>())
    if (field.uses & use) names.push_back(field.name);
  return names;
}

// "p.id, p.user_id, ...": the columns of every field, in field order, for a SELECT read by position.
template <FieldRecord R>
std::string select_list(std::string_view prefix = "") {
  std::string out;
  for (const auto& field : flat_fields<R>()) {
    if (!out.empty()) out += ", ";
    out.append(prefix).append(field.name);
  }
  return out;
}

template <class T>
Result<SqlValue> sql_value(const T& value) {
  if constexpr (is_optional<T>::value) {
    if (!value) return SqlValue(nullptr);
    return sql_value(*value);
  } else if constexpr (std::is_same_v<T, bool>) {
    return SqlValue(std::int64_t{value ? 1 : 0});
  } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
    return SqlValue(std::int64_t{value});
  } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, std::string>) {
    return SqlValue(value);
  } else if constexpr (FieldRecord<T>) {
    auto text = dump_strict(to_object(value));
    if (!text) return fail(text.error());
    return SqlValue(std::move(*text));
  } else {
    static_assert(kUnsupported<T>, "no bind for this member type");
  }
}

// The values of the fields that have `use`, in the order of column_names(use). Computed before a
// statement is prepared, so a record that cannot be stored fails before any SQL runs.
template <FieldRecord R>
Result<std::vector<SqlValue>> sql_values(const R& record, unsigned use) {
  std::vector<SqlValue> values;
  Status failed;
  for_each_field(record, [&](std::string_view, unsigned uses, const auto& value) {
    if (!failed || !(uses & use)) return;
    auto bound = sql_value(value);
    if (!bound) failed = fail(bound.error());
    else values.push_back(std::move(*bound));
  });
  if (!failed) return fail(failed.error());
  return values;
}

}  // namespace record_fields

template <FieldRecord R>
using RecordPatch = record_fields::RecordPatch<R>;

// For answers through the registry: keys in field order. A record with a hand-written to_json
// keeps it (a plain function is the better match).
template <FieldRecord R>
void to_json(nlohmann::ordered_json& out, const R& record) {
  out = record_fields::to_object(record);
}

}  // namespace zendaro
