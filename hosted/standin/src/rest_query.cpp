/*
 * Turns REST requests (query string, Prefer header, JSON body) into PostgreSQL statements for
 * reads, inserts, updates and function calls. The planners check names against the schema catalog,
 * collect clauses from the helpers above them and return SQL with its parameters, without running
 * it. Caller values travel as parameters, numbered in the order they are added; names enter the
 * SQL text only after they match the catalog. The target table carries the alias _t, so one select
 * list fits both a plain query and the wrapper around a write. Failures are RestError values,
 * which become the JSON error body.
 */
#include "rest_query.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

namespace zendaro::hosted {
namespace {

using nlohmann::json;

RestError syntax_error(std::string message, std::string details = {}) {
  return {400, "PGRST100", std::move(message), std::move(details), {}};
}

RestError invalid_body(std::string message) { return {400, "PGRST102", std::move(message), {}, {}}; }

// Serves names used in filters, select, order and on_conflict. Payload keys that match no column
// are reported by missing_payload_column under a different code.
RestError missing_column(const TableInfo& table, std::string_view column) {
  return {400, "42703", fmt::format("column {}.{} does not exist", table.name, column), {}, {}};
}

RestError missing_payload_column(const TableInfo& table, std::string_view column) {
  return {400, "PGRST204",
          fmt::format("Could not find the '{}' column of '{}' in the schema cache", column, table.name),
          {}, {}};
}

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The limit of 63 is the longest name PostgreSQL keeps by default. Quotes, dots and spaces are
// excluded, which is what lets quote_ident and the JSON key literal in plan_insert work without
// escaping.
bool is_identifier(std::string_view s) {
  if (s.empty() || s.size() > 63) return false;
  if (!(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

// Only called with names that passed is_identifier and exist in the catalog.
std::string quote_ident(std::string_view name) { return fmt::format("\"{}\"", name); }

// Naming the schema keeps the server's search_path from choosing another table of the same name.
std::string table_ref(const TableInfo& table) { return "\"public\"." + quote_ident(table.name); }

// The placeholder is the size after the push because PostgreSQL counts from $1: the first value
// added becomes $1, the next $2. Entries must never be removed or reordered afterwards, or
// placeholders already written into the SQL would point at other values.
std::string add_param(PgParams& params, std::optional<std::string> value) {
  params.push_back(std::move(value));
  return fmt::format("${}", params.size());
}

// Splits at commas outside parentheses and quoted items.
std::expected<std::vector<std::string_view>, RestError> split_top_level(std::string_view s) {
  // The items are views into s and are valid only while its text lives. For example a,(b,c),"d,e"
  // gives three items: a, then (b,c), then "d,e" with its quotes still on.
  std::vector<std::string_view> items;
  int depth = 0;
  bool in_quote = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (in_quote) {
      // Skips the escaped character, so an escaped quote does not end the quoted item.
      if (c == '\\') ++i;
      else if (c == '"') in_quote = false;
      continue;
    }
    // A quote opens a quoted value only where a value starts; elsewhere it is a character.
    if (c == '"' && (i == start || s[i - 1] == '.' || s[i - 1] == '(' || s[i - 1] == ',')) in_quote = true;
    else if (c == '(') ++depth;
    else if (c == ')') {
      // Catches a closing parenthesis that comes before its opening one, which a check of the
      // final depth alone would miss for a text like )(.
      if (--depth < 0) return std::unexpected(syntax_error("unbalanced parentheses in a logic tree"));
    } else if (c == ',' && depth == 0) {
      items.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  if (depth != 0 || in_quote) return std::unexpected(syntax_error("unbalanced parentheses or quotes"));
  // The last item has no comma after it. Empty input therefore gives one empty item, not an empty
  // list.
  items.push_back(s.substr(start));
  return items;
}

// Text without a quote at both ends is returned unchanged. Inside quotes a backslash makes the
// next character literal, so "a\"b" becomes a"b.
std::string unquote(std::string_view s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
    std::string out;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
      // The bound keeps a backslash that stands right before the closing quote as a character, so
      // the closing quote is never copied into the result.
      if (s[i] == '\\' && i + 2 < s.size()) ++i;
      out.push_back(s[i]);
    }
    return out;
  }
  return std::string(s);
}

// Each element is quoted, so commas, braces, empty strings and the word NULL stay plain text to
// the array parser. An empty list gives {}.
std::string pg_array_literal(const std::vector<std::string>& items) {
  std::string out = "{";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out.push_back(',');
    out.push_back('"');
    for (char c : items[i]) {
      if (c == '"' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
    out.push_back('"');
  }
  out.push_back('}');
  return out;
}

// Holds references only, so the table and the parameter list must outlive it. Conditions built
// through one context share a single run of placeholder numbers.
struct FilterContext {
  const TableInfo& table;
  PgParams& params;
};

// A name of the wrong form, such as a JSON path, is a syntax error; a well-formed name not in the
// catalog is a missing column. The returned pointer belongs to the table.
std::expected<const ColumnInfo*, RestError> find_column(const TableInfo& table, std::string_view name) {
  if (!is_identifier(name)) {
    return std::unexpected(syntax_error(fmt::format("unsupported column reference: {}", name)));
  }
  const ColumnInfo* column = table.column(std::string(name));
  if (column == nullptr) return std::unexpected(missing_column(table, name));
  return column;
}

// These operators share one form, column, operator, parameter. The SQL text comes from this fixed
// table, never from the request.
const std::map<std::string_view, std::string_view>& comparison_operators() {
  static const std::map<std::string_view, std::string_view> ops = {
      {"eq", "="}, {"neq", "<>"}, {"gt", ">"},        {"gte", ">="},
      {"lt", "<"}, {"lte", "<="}, {"like", "LIKE"}, {"ilike", "ILIKE"}};
  return ops;
}

// expr is "[not.]op.value"; inside logic trees values may be double-quoted.
std::expected<std::string, RestError> build_condition(FilterContext& ctx, std::string_view column_name,
                                                      std::string_view expr, bool in_logic) {
  auto column = find_column(ctx.table, column_name);
  if (!column) return std::unexpected(column.error());
  const std::string col = "_t." + quote_ident((*column)->name);

  bool negate = false;
  // The negation follows the column name, as in age=not.gt.5, which becomes NOT (_t."age" > $1).
  if (starts_with(expr, "not.")) {
    negate = true;
    expr.remove_prefix(4);
  }
  const auto dot = expr.find('.');
  if (dot == std::string_view::npos) {
    return std::unexpected(syntax_error(fmt::format("failed to parse filter ({})", expr)));
  }
  // Only the first dot separates operator and value, so a value such as 1.5 in eq.1.5 keeps its
  // own dot.
  const std::string_view op = expr.substr(0, dot);
  const std::string_view raw = expr.substr(dot + 1);
  std::string condition;

  if (const auto it = comparison_operators().find(op); it != comparison_operators().end()) {
    // Within a logic tree, commas and parentheses have a meaning, so values that contain them come
    // quoted. In a plain filter the whole text is the value, and quotes are part of it.
    std::string value = in_logic ? unquote(raw) : std::string(raw);
    // An asterisk is the wildcard in the URL: like.jo* is sent as the pattern jo%.
    if (op == "like" || op == "ilike") std::replace(value.begin(), value.end(), '*', '%');
    condition = fmt::format("{} {} {}", col, it->second, add_param(ctx.params, std::move(value)));
  } else if (op == "is") {
    std::string value(raw);
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // IS takes keywords and cannot take a parameter, so the value selects one of these fixed
    // texts. It was lower-cased above, which makes NULL and null equal.
    static const std::map<std::string, std::string_view> kinds = {
        {"null", "IS NULL"}, {"true", "IS TRUE"}, {"false", "IS FALSE"}, {"unknown", "IS UNKNOWN"}};
    const auto kind = kinds.find(value);
    if (kind == kinds.end()) {
      return std::unexpected(syntax_error(fmt::format("failed to parse filter (is.{})", raw)));
    }
    condition = fmt::format("{} {}", col, kind->second);
  } else if (op == "in") {
    if (raw.size() < 2 || raw.front() != '(' || raw.back() != ')') {
      return std::unexpected(syntax_error(fmt::format("failed to parse filter (in.{})", raw)));
    }
    auto parts = split_top_level(raw.substr(1, raw.size() - 2));
    if (!parts) return std::unexpected(parts.error());
    std::vector<std::string> items;
    // Splitting nothing yields one blank item, so in.() is recognised here and becomes an empty
    // array, which matches no row. Otherwise in.(1,2) is sent as the array literal {"1","2"}.
    if (!(parts->size() == 1 && trim((*parts)[0]).empty())) {
      for (auto part : *parts) items.push_back(unquote(part));
    }
    // The cast names the column's own type from the catalog, so the array is typed like it.
    condition = fmt::format("{} = ANY({}::{}[])", col, add_param(ctx.params, pg_array_literal(items)),
                            (*column)->type);
  } else {
    return std::unexpected(syntax_error(fmt::format("unknown or unsupported operator: {}", op)));
  }
  return negate ? "NOT (" + condition + ")" : condition;
}

// Expects the group with its outer parentheses and recurses for nested ones. For example
// (a.eq.1,and(b.gt.2,c.is.null)) under "or" becomes (_t."a" = $1 OR (_t."b" > $2 AND _t."c" IS
// NULL)).
std::expected<std::string, RestError> build_logic(FilterContext& ctx, std::string_view group,
                                                  bool is_or, int depth) {
  // Bounds the recursion, since the nesting is set by the request. The outermost group has depth
  // 0, so depth 16 still passes and 17 is refused.
  if (depth > 16) return std::unexpected(syntax_error("logic tree nested too deeply"));
  if (group.size() < 2 || group.front() != '(' || group.back() != ')') {
    return std::unexpected(syntax_error(fmt::format("failed to parse logic tree ({})", group)));
  }
  auto items = split_top_level(group.substr(1, group.size() - 2));
  if (!items) return std::unexpected(items.error());
  std::vector<std::string> parts;
  for (std::string_view item : *items) {
    item = trim(item);
    bool negate = false;
    std::string_view rest = item;
    // Only a negated group is handled here. For a column the not. comes after the name, as in
    // a.not.eq.1, and build_condition handles it.
    if (starts_with(rest, "not.") && (starts_with(rest.substr(4), "and(") || starts_with(rest.substr(4), "or("))) {
      negate = true;
      rest.remove_prefix(4);
    }
    std::expected<std::string, RestError> part;
    if (starts_with(rest, "and(")) {
      // Dropping just the word leaves the opening parenthesis in place, which the recursive call
      // requires.
      part = build_logic(ctx, rest.substr(3), false, depth + 1);
    } else if (starts_with(rest, "or(")) {
      part = build_logic(ctx, rest.substr(2), true, depth + 1);
    } else {
      const auto dot = rest.find('.');
      if (dot == std::string_view::npos) {
        return std::unexpected(syntax_error(fmt::format("failed to parse logic tree ({})", item)));
      }
      part = build_condition(ctx, rest.substr(0, dot), rest.substr(dot + 1), true);
    }
    if (!part) return std::unexpected(part.error());
    parts.push_back(negate ? "NOT " + *part : *part);
  }
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) joined += is_or ? " OR " : " AND ";
    joined += parts[i];
  }
  // The parentheses keep an OR group intact when it is joined with AND or preceded by NOT.
  return "(" + joined + ")";
}

// These keys steer the statement. If build_where did not skip them, each would be taken for a
// filter on a column of that name.
bool is_reserved(std::string_view key) {
  static const std::set<std::string_view> reserved = {"select", "order", "limit", "offset",
                                                      "columns", "on_conflict"};
  return reserved.contains(key);
}

// The WHERE clause of every column filter and logic tree of the query; empty when there are none.
std::expected<std::string, RestError> build_where(FilterContext& ctx, const QueryPairs& query) {
  std::vector<std::string> conditions;
  // A key may occur more than once and each occurrence adds a condition, so age=gte.18&age=lt.65
  // gives a range.
  for (const auto& [key, value] : query) {
    if (is_reserved(key)) continue;
    std::expected<std::string, RestError> condition;
    if (key == "or" || key == "and") {
      condition = build_logic(ctx, value, key == "or", 0);
    } else if (key == "not.or" || key == "not.and") {
      condition = build_logic(ctx, value, key == "not.or", 0);
      // The group arrives in its own parentheses, so NOT applies to all of it.
      if (condition) condition = "NOT " + *condition;
    } else {
      condition = build_condition(ctx, key, value, false);
    }
    if (!condition) return std::unexpected(condition.error());
    conditions.push_back(std::move(*condition));
  }
  std::string where;
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    where += i ? " AND " : "";
    where += conditions[i];
  }
  return where;
}

// Builds the column list against the alias _t. Without a select parameter the list is all columns;
// for select=id,name it is _t."id", _t."name".
std::expected<std::string, RestError> build_select(const TableInfo& table, const QueryPairs& query) {
  std::string select = "*";
  for (const auto& [k, v] : query) {
    // The last select parameter wins.
    if (k == "select") select = v;
  }
  std::string out;
  std::size_t start = 0;
  // Using <= lets the loop see the empty item after a trailing comma, or an empty parameter. Such
  // an item is no identifier, so the request is refused.
  while (start <= select.size()) {
    std::size_t end = select.find(',', start);
    if (end == std::string::npos) end = select.size();
    const std::string_view item = trim(std::string_view(select).substr(start, end - start));
    std::string piece;
    if (item == "*") {
      piece = "_t.*";
    } else if (!is_identifier(item)) {
      return std::unexpected(syntax_error(
          fmt::format("failed to parse select parameter ({})", select),
          "aliases, casts, JSON paths and embedded resources are not supported"));
    } else {
      auto column = find_column(table, item);
      if (!column) return std::unexpected(column.error());
      piece = "_t." + quote_ident((*column)->name);
    }
    out += out.empty() ? "" : ", ";
    out += piece;
    start = end + 1;
  }
  return out;
}

// Turns created.desc.nullslast into _t."created" DESC NULLS LAST. Repeated order parameters add
// further terms in the order sent, and an empty result means no ORDER BY.
std::expected<std::string, RestError> build_order(const TableInfo& table, const QueryPairs& query) {
  std::string out;
  for (const auto& [k, v] : query) {
    if (k != "order") continue;
    std::size_t start = 0;
    while (start <= v.size()) {
      std::size_t end = v.find(',', start);
      if (end == std::string::npos) end = v.size();
      const std::string_view term = trim(std::string_view(v).substr(start, end - start));
      std::vector<std::string_view> parts;
      std::size_t p = 0;
      while (p <= term.size()) {
        std::size_t q = term.find('.', p);
        if (q == std::string_view::npos) q = term.size();
        parts.push_back(term.substr(p, q - p));
        p = q + 1;
      }
      // The split above yields at least one part even for an empty term, so parts[0] exists; an
      // empty name is then refused by find_column.
      auto column = find_column(table, parts[0]);
      if (!column) return std::unexpected(column.error());
      std::string piece = "_t." + quote_ident((*column)->name);
      for (std::size_t i = 1; i < parts.size(); ++i) {
        if (parts[i] == "asc") piece += " ASC";
        else if (parts[i] == "desc") piece += " DESC";
        else if (parts[i] == "nullsfirst") piece += " NULLS FIRST";
        else if (parts[i] == "nullslast") piece += " NULLS LAST";
        else return std::unexpected(syntax_error(fmt::format("failed to parse order ({})", v)));
      }
      out += out.empty() ? "" : ", ";
      out += piece;
      start = end + 1;
    }
  }
  return out;
}

// An absent parameter gives an empty optional, which lets the caller pick its own default. When
// repeated, each occurrence is checked and the last one counts.
std::expected<std::optional<long long>, RestError> read_count(const QueryPairs& query,
                                                              std::string_view name) {
  std::optional<long long> value;
  for (const auto& [k, v] : query) {
    if (k != name) continue;
    // Twelve digits stay far below the range of long long, so stoll can neither overflow nor
    // throw. Signs and spaces are refused, which also rules out negative counts.
    if (v.empty() || v.size() > 12 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::unexpected(syntax_error(fmt::format("failed to parse {} parameter ({})", name, v)));
    }
    value = std::stoll(v);
  }
  return value;
}

// Unlike build_select it only splits and unquotes. The callers check the names, and an empty text
// gives one empty name that fails those checks.
std::vector<std::string> column_list(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    out.push_back(unquote(trim(text.substr(start, end - start))));
    start = end + 1;
  }
  return out;
}

// An empty body reads as {}, so a function without arguments can be called with no body. Excess
// depth shares the code of invalid JSON but adds a detail text.
std::expected<json, RestError> parse_body(const std::string& body) {
  bool too_deep = false;
  json value = parse_untrusted_json(body.empty() ? std::string_view("{}") : std::string_view(body), &too_deep);
  if (too_deep) {
    return std::unexpected(RestError{400, "PGRST102", "Empty or invalid json",
                                     fmt::format("The body is nested deeper than {} levels", kMaxJsonDepth), {}});
  }
  if (value.is_discarded()) return std::unexpected(invalid_body("Empty or invalid json"));
  return value;
}

// The written rows as a JSON array of the columns `select` asks for.
std::string returning_wrapper(const std::string& statement, const std::string& select) {
  // Naming the written rows _t again lets the list from build_select apply unchanged. RETURNING
  // yields only rows actually written, so those skipped by DO NOTHING are absent; with none left,
  // coalesce turns the NULL from json_agg into [].
  return "WITH _w AS (" + statement + " RETURNING _t.*) SELECT coalesce(json_agg(_q), '[]')::text FROM (SELECT " +
         select + " FROM _w AS _t) _q";
}

}  // namespace

HttpResponse rest_error_response(const RestError& error) {
  // Empty details and hint are sent as JSON null, so all four keys are present in each error body.
  json body = {{"code", error.code},
               {"details", error.details.empty() ? json(nullptr) : json(error.details)},
               {"hint", error.hint.empty() ? json(nullptr) : json(error.hint)},
               {"message", error.message}};
  return HttpResponse::json(error.status, body);
}

// Unknown tokens are ignored, and an empty header leaves the defaults. Both resolution flags can
// end up set; plan_insert then lets ignoring win.
Prefer parse_prefer(std::string_view header) {
  Prefer prefer;
  std::size_t start = 0;
  while (start <= header.size()) {
    std::size_t end = header.find(',', start);
    if (end == std::string_view::npos) end = header.size();
    const std::string_view token = trim(header.substr(start, end - start));
    if (token == "return=representation") prefer.representation = true;
    else if (token == "resolution=merge-duplicates") prefer.merge_duplicates = true;
    else if (token == "resolution=ignore-duplicates") prefer.ignore_duplicates = true;
    else if (token == "count=exact") prefer.count_exact = true;
    else if (token == "missing=default") prefer.missing_default = true;
    start = end + 1;
  }
  return prefer;
}

// Filters take the first placeholders, followed by limit and offset. The result is one row that
// holds the page as JSON, its row count and, on request, the total.
std::expected<ReadPlan, RestError> plan_read(const TableInfo& table, const QueryPairs& query,
                                             const Prefer& prefer) {
  ReadPlan plan;
  FilterContext ctx{table, plan.statement.params};
  auto select = build_select(table, query);
  if (!select) return std::unexpected(select.error());
  auto where = build_where(ctx, query);
  if (!where) return std::unexpected(where.error());
  auto order = build_order(table, query);
  if (!order) return std::unexpected(order.error());
  auto limit = read_count(query, "limit");
  if (!limit) return std::unexpected(limit.error());
  auto offset = read_count(query, "offset");
  if (!offset) return std::unexpected(offset.error());
  plan.offset = offset->value_or(0);
  // A missing limit means kMaxRows, and a larger one is cut down to it, so the page size stays
  // bounded whatever the request asks for.
  const long long rows = std::min(limit->value_or(kMaxRows), kMaxRows);

  // Shared by the page and the total. Both copies use the same placeholder numbers, so the filter
  // values are sent once.
  const std::string from = table_ref(table) + " AS _t" + (where->empty() ? "" : " WHERE " + *where);
  std::string inner = "SELECT " + *select + " FROM " + from;
  if (!order->empty()) inner += " ORDER BY " + *order;
  inner += " LIMIT " + add_param(plan.statement.params, std::to_string(rows));
  inner += " OFFSET " + add_param(plan.statement.params, std::to_string(plan.offset));
  plan.counted = prefer.count_exact;
  // The total leaves out LIMIT and OFFSET: with 30 matching rows, limit 10 and offset 25, the
  // second column is 5 and the third is 30.
  plan.statement.sql = "SELECT coalesce(json_agg(_q), '[]')::text, count(*)" +
                       (plan.counted ? ", (SELECT count(*) FROM " + from + ")" : std::string()) +
                       " FROM (" + inner + ") _q";
  return plan;
}

// Accepts one object or an array of objects. The statement has a single parameter, the JSON text,
// which the server expands into rows typed like the table.
std::expected<SqlStatement, RestError> plan_insert(const TableInfo& table, const QueryPairs& query,
                                                   const Prefer& prefer, const std::string& body) {
  auto parsed = parse_body(body);
  if (!parsed) return std::unexpected(parsed.error());
  const bool single = parsed->is_object();
  if (!single && !parsed->is_array()) return std::unexpected(invalid_body("Empty or invalid json"));
  const json rows = single ? json::array({*parsed}) : *parsed;
  for (const auto& row : rows) {
    if (!row.is_object()) return std::unexpected(invalid_body("All rows must be JSON objects"));
  }

  std::vector<std::string> columns;
  // An explicit columns parameter decides what is written: other keys in the rows are ignored, and
  // the rows need not share the same keys.
  if (auto listed = std::find_if(query.begin(), query.end(), [](const auto& p) { return p.first == "columns"; });
      listed != query.end()) {
    columns = column_list(listed->second);
  } else if (!rows.empty()) {
    for (const auto& [key, _] : rows.front().items()) columns.push_back(key);
    for (const auto& row : rows) {
      // Equal size plus containment of each name means the same set of keys. Rows {"a":1,"b":2}
      // and {"a":3} are refused, because the second has one key instead of two.
      if (row.size() != columns.size() ||
          !std::all_of(columns.begin(), columns.end(), [&](const auto& c) { return row.contains(c); })) {
        return std::unexpected(invalid_body("All object keys must match"));
      }
    }
  }
  if (columns.empty()) {
    // An empty array is no error: it gives a statement with no SQL in it. A row without keys, as
    // in [{}], is refused below.
    if (rows.empty()) return SqlStatement{};
    return std::unexpected(invalid_body("A row needs at least one column"));
  }
  std::string column_sql;
  std::set<std::string> seen;
  std::vector<std::string> listed;  // each column once, in the order given
  for (const auto& c : columns) {
    if (!is_identifier(c) || table.column(c) == nullptr) return std::unexpected(missing_payload_column(table, c));
    // A repeated name is dropped, since PostgreSQL rejects an INSERT that lists a column twice.
    if (!seen.insert(c).second) continue;
    listed.push_back(c);
    column_sql += column_sql.empty() ? "" : ", ";
    column_sql += quote_ident(c);
  }

  std::string select;
  if (prefer.representation) {
    auto built = build_select(table, query);
    if (!built) return std::unexpected(built.error());
    select = std::move(*built);
  }

  SqlStatement statement;
  // The server gets the body text as sent, not a dump of the parsed value, so long numbers lose no
  // digits on the way. A single object is wrapped because both row sources below expect an array.
  const std::string payload = add_param(statement.params, single ? "[" + body + "]" : body);
  std::string sql = "INSERT INTO " + table_ref(table) + " AS _t (" + column_sql + ") SELECT ";
  if (prefer.missing_default) {
    // Per row, so volatile defaults differ between rows; a key sent as null stays null.
    std::string values;
    for (const auto& c : listed) {
      const ColumnInfo& column = *table.column(c);
      // Without a default the column falls back to NULL, which is also what PostgreSQL would
      // store.
      const std::string fallback =
          column.default_expr.empty() ? "NULL" : "(" + column.default_expr + ")::" + column.type;
      values += values.empty() ? "" : ", ";
      // The -> operator gives SQL NULL only for an absent key, while a sent null is a JSON value
      // and takes the ELSE branch. The key stands inside a quoted literal, which is sound because
      // is_identifier admits no quote.
      values += fmt::format("CASE WHEN _e -> '{0}' IS NULL THEN {1} ELSE _r.{2} END", c, fallback, quote_ident(c));
    }
    // LATERAL lets each populated record read the _e of its own row, so the raw keys and the typed
    // values stay side by side.
    sql += values + " FROM json_array_elements(" + payload + "::json) AS _e, LATERAL json_populate_record(NULL::" +
           table_ref(table) + ", _e) AS _r";
  } else {
    // Here a listed column that a row does not carry is written as NULL, not as its default.
    sql += column_sql + " FROM json_populate_recordset(NULL::" + table_ref(table) + ", " + payload + "::json)";
  }
  if (prefer.merge_duplicates || prefer.ignore_duplicates) {
    // The primary key is the conflict target unless on_conflict names other columns; a table with
    // neither is refused.
    std::vector<std::string> target = table.primary_key;
    if (auto oc = std::find_if(query.begin(), query.end(), [](const auto& p) { return p.first == "on_conflict"; });
        oc != query.end()) {
      target = column_list(oc->second);
    }
    if (target.empty()) return std::unexpected(RestError{400, "42P10", "there is no unique or exclusion constraint matching the ON CONFLICT specification", {}, {}});
    std::string target_sql;
    for (const auto& c : target) {
      auto column = find_column(table, c);
      if (!column) return std::unexpected(column.error());
      target_sql += target_sql.empty() ? "" : ", ";
      target_sql += quote_ident(c);
    }
    sql += " ON CONFLICT (" + target_sql + ")";
    std::string updates;
    for (const auto& c : seen) {
      // The target columns already equal the values that conflicted, so they are not set again.
      // With columns id and name and target id, only "name" = EXCLUDED."name" remains.
      if (std::find(target.begin(), target.end(), c) != target.end()) continue;
      updates += updates.empty() ? "" : ", ";
      updates += quote_ident(c) + " = EXCLUDED." + quote_ident(c);
    }
    // When only target columns were sent there is nothing to update, and an empty SET list would
    // be invalid SQL.
    if (prefer.ignore_duplicates || updates.empty()) {
      sql += " DO NOTHING";
    } else {
      sql += " DO UPDATE SET " + updates;
    }
  }
  statement.sql = prefer.representation ? returning_wrapper(sql, select) : sql;
  return statement;
}

// Only keys present in the body are set, so other columns keep their values. The body is $1 and
// filters start at $2: {"name":"x"} with id=eq.5 sets "name" = _r."name" where _t."id" = $2.
std::expected<SqlStatement, RestError> plan_update(const TableInfo& table, const QueryPairs& query,
                                                   const Prefer& prefer, const std::string& body) {
  auto parsed = parse_body(body);
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->is_object()) return std::unexpected(invalid_body("An update takes one JSON object"));

  SqlStatement statement;
  std::string sets;
  for (const auto& [key, _] : parsed->items()) {
    if (!is_identifier(key) || table.column(key) == nullptr) {
      return std::unexpected(missing_payload_column(table, key));
    }
    sets += sets.empty() ? "" : ", ";
    sets += quote_ident(key) + " = _r." + quote_ident(key);
  }
  const std::string payload = add_param(statement.params, body);
  FilterContext ctx{table, statement.params};
  auto where = build_where(ctx, query);
  if (!where) return std::unexpected(where.error());
  // An update without a filter would touch every row the caller owns.
  if (where->empty()) return std::unexpected(RestError{400, "21000", "UPDATE requires a WHERE clause", {}, {}});
  // This follows the filter checks, so an empty object with a bad or missing filter still reports
  // the error. With a valid filter the result is a statement with no SQL in it.
  if (sets.empty()) return SqlStatement{};
  std::string select;
  if (prefer.representation) {
    auto built = build_select(table, query);
    if (!built) return std::unexpected(built.error());
    select = std::move(*built);
  }

  // The body expands to exactly one record _r, so each matching row of _t joins it once.
  const std::string sql = "UPDATE " + table_ref(table) + " AS _t SET " + sets +
                          " FROM json_populate_record(NULL::" + table_ref(table) + ", " + payload +
                          "::json) AS _r WHERE " + *where;
  statement.sql = prefer.representation ? returning_wrapper(sql, select) : sql;
  return statement;
}

// Picks an overload by the argument names sent, then builds a call in named notation, where the
// order of arguments does not matter.
std::expected<CallPlan, RestError> plan_call(const SchemaCache& cache, const std::string& name,
                                             const std::string& body) {
  auto parsed = parse_body(body);
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->is_object()) return std::unexpected(invalid_body("Arguments must be a JSON object"));

  std::set<std::string> keys;
  for (const auto& [key, _] : parsed->items()) keys.insert(key);

  const FunctionInfo* chosen = nullptr;
  auto [first, last] = cache.functions.equal_range(name);
  // The first overload that knows all the sent names and gets all its required ones wins; later
  // candidates are not weighed against it.
  for (auto it = first; it != last && chosen == nullptr; ++it) {
    const FunctionInfo& fn = it->second;
    std::set<std::string> names;
    for (const auto& a : fn.args) names.insert(a.name);
    const bool known = std::all_of(keys.begin(), keys.end(), [&](const auto& k) { return names.contains(k); });
    bool required = true;
    // PostgreSQL allows defaults only on trailing arguments, so the last fn.defaults entries are
    // optional. With three arguments and one default, indexes 0 and 1 must be sent and index 2 may
    // be left out.
    for (std::size_t i = 0; i + static_cast<std::size_t>(fn.defaults) < fn.args.size(); ++i) {
      if (!keys.contains(fn.args[i].name)) required = false;
    }
    if (known && required) chosen = &fn;
  }
  if (chosen == nullptr) {
    std::string listed;
    for (const auto& k : keys) listed += (listed.empty() ? "" : ", ") + k;
    const std::string function = "public." + name;
    const std::string message =
        keys.empty() ? fmt::format("Could not find the function {} without parameters in the schema cache", function)
                     : fmt::format("Could not find the function {}({}) in the schema cache", function, listed);
    const std::string searched = keys.empty() ? std::string(" without parameters")
                                              : fmt::format(" with parameter{} {}", keys.size() > 1 ? "s" : "", listed);
    return std::unexpected(RestError{
        404, "PGRST202", message,
        fmt::format("Searched for the function {}{} or with a single unnamed json/jsonb parameter, but no matches "
                    "were found in the schema cache.",
                    function, searched),
        {}});
  }

  CallPlan plan;
  plan.kind = chosen->kind;
  std::string args;
  for (const auto& arg : chosen->args) {
    const auto value = parsed->find(arg.name);
    // An omitted argument is left out of the call so that the server applies its default. One sent
    // as null is passed as SQL NULL instead.
    if (value == parsed->end()) continue;
    std::optional<std::string> text;
    // A string is passed as its bare content, because dump would add JSON quotes. Other values use
    // their JSON text, so 5 becomes "5" and an object stays readable as json.
    if (value->is_string()) text = value->get<std::string>();
    else if (!value->is_null()) text = value->dump();
    args += args.empty() ? "" : ", ";
    args += quote_ident(arg.name) + " := " + add_param(plan.statement.params, std::move(text)) + "::" + arg.type;
  }
  const std::string call = "\"public\"." + quote_ident(chosen->name) + "(" + args + ")";
  // Scalar, Composite and SetOf each yield one text column of JSON, while Void runs the call
  // without converting its result. For SetOf, coalesce turns an empty set into [] instead of NULL.
  switch (chosen->kind) {
    case ReturnKind::Void: plan.statement.sql = "SELECT " + call; break;
    case ReturnKind::Scalar: plan.statement.sql = "SELECT to_json(" + call + ")::text"; break;
    case ReturnKind::Composite: plan.statement.sql = "SELECT to_json(_r)::text FROM " + call + " AS _r"; break;
    case ReturnKind::SetOf:
      plan.statement.sql = "SELECT coalesce(json_agg(_r), '[]')::text FROM " + call + " AS _r";
      break;
  }
  return plan;
}

}  // namespace zendaro::hosted
