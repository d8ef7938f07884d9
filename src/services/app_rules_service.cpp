/*
 * Keeps an owner's auto-start rules through the rule repository, on a connection the caller hands
 * in. Storing a rule tries an update first and inserts only when that touched no row, so one entry
 * point serves new and known ids alike. That path alone opens a transaction; the others make a
 * single repository call and pass its error on.
 */
#include "services/app_rules_service.hpp"

#include "repositories/app_rule_repository.hpp"
#include "util/ids.hpp"
#include "util/text.hpp"

namespace zendaro::app_rules {

namespace {

// Cannot happen inside the transaction; answered rather than assumed.
constexpr std::string_view kRuleVanished = "The rule was not stored.";

// Folds absent, empty and white-space-only text into none, so that "not given" has one stored
// form: " /opt/tool " becomes "/opt/tool", and "   " becomes none.
std::optional<std::string> trimmed_or_none(const std::optional<std::string>& given) {
  if (!given) return std::nullopt;
  const std::string_view trimmed = text::trim_white_space(*given);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

Result<std::vector<AppRuleRow>> list_rules(db::SqliteConnection& connection, const std::string& owner) {
  auto rules = app_rule_repository::list(connection, owner);
  if (!rules) return fail(rules.error());
  return std::move(*rules);
}

Result<AppRuleRow> upsert_rule(db::SqliteConnection& connection, const std::string& owner,
                                    const AppRuleRequest& request, time::Timestamp now) {
  const std::string stamp = time::format_offset(now);
  // The id as sent: the page names existing rules by it, so it is not trimmed.
  const std::string id = request.id ? *request.id : ids::new_uuid_v4();
  const app_rule_repository::RuleFields fields{
      .app_name = std::string(text::trim_white_space(request.app_name)),
      .exe_path = trimmed_or_none(request.exe_path),
      .trigger_enabled = request.trigger_enabled,
  };
  // Update, insert and read-back as one unit: a failed insert leaves the table as it was.
  auto transaction = db::Transaction::begin(connection, db::TransactionMode::Immediate);
  if (!transaction) return fail(transaction.error());
  auto updated = app_rule_repository::update_fields(connection, owner, id, fields, stamp);
  if (!updated) return fail(updated.error());
  // No updated row means the owner holds no rule under this id: a freshly made one, or one the
  // page sent for a rule deleted since.
  if (*updated == 0) {
    if (auto inserted = app_rule_repository::insert(connection, owner, id, fields, stamp); !inserted)
      return fail(inserted.error());
  }
  auto row = app_rule_repository::find(connection, owner, id);
  if (!row) return fail(row.error());
  if (!*row) return refuse(kRuleVanished);
  // The returns above leave before this commit, so a rule that could not be read back is not kept
  // either.
  if (auto committed = transaction->commit(); !committed) return fail(committed.error());
  return std::move(**row);
}

Result<void> delete_rule(db::SqliteConnection& connection, const std::string& owner, const std::string& id) {
  if (auto removed = app_rule_repository::remove(connection, owner, id); !removed)
    return fail(removed.error());
  return {};
}

Result<bool> set_rule_project(db::SqliteConnection& connection, const std::string& owner, const std::string& id,
                                   const std::optional<std::string>& project_id) {
  auto changed = app_rule_repository::set_project(connection, owner, id, trimmed_or_none(project_id));
  if (!changed) return fail(changed.error());
  // An unknown id gives false here, not an error.
  return *changed > 0;
}

}  // namespace zendaro::app_rules
