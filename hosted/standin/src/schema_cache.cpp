/*
 * Reads the tables, columns, unique keys and functions of schema public from the PostgreSQL
 * catalogs into a SchemaCache, and shares the result between threads. The loader runs three
 * queries in order: columns create the table entries, index rows then attach keys to them, and
 * functions are added independently. A failed query returns its error and drops the partial cache.
 * The holder swaps in a finished cache whole, so readers see either the old snapshot or the new
 * one.
 */
#include "schema_cache.hpp"

namespace zendaro::hosted {

// Exact, case-sensitive match. The pointer refers into this table's columns, so it lasts only
// while they stay unchanged.
const ColumnInfo* TableInfo::column(const std::string& wanted) const {
  for (const auto& c : columns) {
    if (c.name == wanted) return &c;
  }
  return nullptr;
}

// Text without surrounding braces, including an empty string, gives an empty list. Quoted items
// may hold commas: {a,"b,c"} yields a and b,c, while {""} yields one empty item.
std::vector<std::string> parse_pg_array(std::string_view text) {
  std::vector<std::string> out;
  if (text.size() < 2 || text.front() != '{' || text.back() != '}') return out;
  text = text.substr(1, text.size() - 2);
  std::size_t i = 0;
  while (i < text.size()) {
    std::string item;
    if (text[i] == '"') {
      ++i;
      while (i < text.size() && text[i] != '"') {
        // A backslash makes the next character literal, so an escaped quote does not end the item.
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        item.push_back(text[i++]);
      }
      ++i;  // closing quote
    } else {
      while (i < text.size() && text[i] != ',') item.push_back(text[i++]);
    }
    out.push_back(std::move(item));
    if (i < text.size() && text[i] == ',') ++i;
  }
  return out;
}

std::expected<SchemaCache, PgError> load_schema_cache(PgConnection& conn) {
  SchemaCache cache;
  auto columns = conn.exec(
      "select c.relname, a.attname, format_type(a.atttypid, a.atttypmod), "
      "coalesce(pg_get_expr(d.adbin, d.adrelid), '') "
      "from pg_catalog.pg_class c "
      "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
      "join pg_catalog.pg_attribute a on a.attrelid = c.oid "
      "left join pg_catalog.pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum "
      "where n.nspname = 'public' and c.relkind in ('r', 'v', 'm', 'p', 'f') "
      "and a.attnum > 0 and not a.attisdropped order by c.relname, a.attnum",
      {});
  if (!columns) return std::unexpected(columns.error());
  for (int r = 0; r < columns->rows(); ++r) {
    // The first column row creates the entry; later rows append in attnum order.
    TableInfo& table = cache.tables[columns->text(r, 0)];
    table.name = columns->text(r, 0);
    table.columns.push_back({columns->text(r, 1), columns->text(r, 2), columns->text(r, 3)});
  }

  // Partial indexes are left out because they guarantee uniqueness for only some rows. The primary
  // key sorts first within each table.
  auto keys = conn.exec(
      "select c.relname, i.indisprimary, "
      "array(select a.attname from unnest(i.indkey) with ordinality k(attnum, ord) "
      "      join pg_catalog.pg_attribute a on a.attrelid = c.oid and a.attnum = k.attnum "
      "      order by k.ord)::text "
      "from pg_catalog.pg_index i "
      "join pg_catalog.pg_class c on c.oid = i.indrelid "
      "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
      "where n.nspname = 'public' and i.indisunique and i.indpred is null "
      "order by c.relname, i.indisprimary desc",
      {});
  if (!keys) return std::unexpected(keys.error());
  for (int r = 0; r < keys->rows(); ++r) {
    auto it = cache.tables.find(keys->text(r, 0));
    if (it == cache.tables.end()) continue;
    auto cols = parse_pg_array(keys->value(r, 2));
    // Copies the list, since the next line moves it away.
    if (keys->value(r, 1) == "t") it->second.primary_key = cols;
    it->second.unique_keys.push_back(std::move(cols));
  }

  auto functions = conn.exec(
      "select p.proname, coalesce(p.proargnames, '{}')::text, coalesce(p.proargmodes::text, ''), "
      "array(select format_type(t, null) from unnest(p.proargtypes) t)::text, "
      "p.pronargdefaults, p.proretset, rt.typtype, rt.typname "
      "from pg_catalog.pg_proc p "
      "join pg_catalog.pg_namespace n on n.oid = p.pronamespace "
      "join pg_catalog.pg_type rt on rt.oid = p.prorettype "
      "where n.nspname = 'public' and p.prokind = 'f' and rt.typname <> 'trigger'",
      {});
  if (!functions) return std::unexpected(functions.error());
  for (int r = 0; r < functions->rows(); ++r) {
    FunctionInfo fn;
    fn.name = functions->text(r, 0);
    const auto names = parse_pg_array(functions->value(r, 1));
    const auto modes = parse_pg_array(functions->value(r, 2));
    const auto types = parse_pg_array(functions->value(r, 3));
    std::vector<std::string> input_names;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The catalog leaves the modes null when every argument is plain input, hence the default.
      const std::string mode = i < modes.size() ? modes[i] : "i";
      if (mode == "i" || mode == "b" || mode == "v") input_names.push_back(names[i]);
    }
    // Names cover output arguments too, but types cover inputs only. Names {a,b,total} with modes
    // {i,i,o} leave a and b, matching two types. A function without arguments passes as 0 equals
    // 0.
    bool named = input_names.size() == types.size();
    for (std::size_t i = 0; named && i < types.size(); ++i) {
      if (input_names[i].empty()) named = false;
      fn.args.push_back({named ? input_names[i] : std::string(), types[i]});
    }
    if (!named) continue;  // only callable with named arguments
    fn.defaults = std::stoi(functions->text(r, 4));
    const bool set = functions->value(r, 5) == "t";
    const std::string typtype = functions->text(r, 6);
    const std::string typname = functions->text(r, 7);
    // Order matters: a set of composite rows must become SetOf, not Composite. The name record is
    // tested separately because it is a pseudo-type, not typtype c.
    if (typname == "void") {
      fn.kind = ReturnKind::Void;
    } else if (set) {
      fn.kind = ReturnKind::SetOf;
    } else if (typtype == "c" || typname == "record") {
      fn.kind = ReturnKind::Composite;
    } else {
      fn.kind = ReturnKind::Scalar;
    }
    // The multimap keeps overloads that share a name.
    cache.functions.emplace(fn.name, std::move(fn));
  }
  return cache;
}

// The returned pointer keeps its snapshot alive even after set() replaces it.
std::shared_ptr<const SchemaCache> SchemaCacheHolder::get() const {
  std::lock_guard lock(mutex_);
  return cache_;
}

void SchemaCacheHolder::set(SchemaCache cache) {
  // Built before locking, so readers wait only for the pointer swap.
  auto fresh = std::make_shared<const SchemaCache>(std::move(cache));
  std::lock_guard lock(mutex_);
  cache_ = std::move(fresh);
}

}  // namespace zendaro::hosted
