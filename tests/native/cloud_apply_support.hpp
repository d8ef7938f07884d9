#pragma once

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "commands/sync_commands.hpp"
#include "store_commands_support.hpp"

// The fixture of the cloud apply's cases: a store linked to its hosted account and the batch
// called through the registry as the pull calls it.
namespace zendaro::test::cloud {

using nlohmann::json;

inline constexpr const char* kNow = "2026-01-05T12:00:00Z";

// A store whose profile is linked to the hosted account `owner` (the product user id), with the
// project and sync families registered and the clock held at kNow.
struct LinkedStore {
  explicit LinkedStore(bool tick = false)
      : s({.families = test::record_families({register_sync_commands}), .start = test::instant(kNow), .tick = tick}) {
    link(s.owner);
  }
  void link(std::optional<std::string> auth) { s.app.profiles().cache_identity({"local-profile", "device-1", std::move(auth)}); }

  Outcome apply(const std::string& type, const json& rows, json extra = json::object()) {
    json args = {{"authUserId", s.owner}, {"entityType", type}, {"rows", rows}};
    args.update(extra);
    return s.call("apply_cloud_sync_batch", args);
  }
  json applied(const std::string& type, const json& rows, json extra = json::object()) {
    auto answer = apply(type, rows, std::move(extra));
    EXPECT_TRUE(answer) << answer.error();
    return answer ? json(*answer) : json();
  }
  json owned(json row) {
    row["user_id"] = s.owner;
    return row;
  }
  std::string cursor(const std::string& type) {
    return s.row("SELECT quote(last_pulled_at) || ' ' || quote(last_pulled_id) || ' ' || quote(last_pulled_xid) || ' ' "
                 "|| quote(last_pulled_seq) FROM sync_state WHERE entity_type = '" + type + "'");
  }
  std::int64_t open_events(const std::string& type, const std::string& id, const std::string& operation = "%") {
    return s.count("SELECT COUNT(*) FROM sync_outbox WHERE entity_type = '" + type + "' AND entity_id = '" + id +
                   "' AND operation LIKE '" + operation + "' AND status IN ('pending', 'syncing', 'failed')");
  }
  // The fixture's rows carry placeholder stamps ("u0"), which sort after every date: written
  // here long before the pulls.
  void age_local_rows() {
    s.exec("UPDATE projects SET updated_at = '2026-01-01T00:00:00Z'; UPDATE clients SET updated_at = "
           "'2026-01-01T00:00:00Z'; UPDATE time_entries SET updated_at = '2026-01-01T00:00:00Z'");
  }
  // Back to an empty store, the app tables and their tombstones included.
  void clear() {
    s.exec("DELETE FROM focus_templates; DELETE FROM app_icons; DELETE FROM app_category_map; "
           "DELETE FROM activity_entries");
    s.clear();
  }

  test::StoreCommands s;
};

inline json project(const std::string& id, const std::string& stamp, json more = json::object()) {
  json row = {{"id", id}, {"name", "Project " + id}, {"updated_at", stamp}};
  row.update(more);
  return row;
}

// One mapping case: a row of the type (owner added) over what `setup` left, and the stored
// columns it must give (quote() of each, joined by "|"), or the batch's error.
struct MappingCase {
  const char* what;
  json row;
  std::string stored;
  std::string setup = "";
};

inline void check_mapping(LinkedStore& store, const std::string& type, const std::string& table,
                          const std::string& columns, const std::vector<MappingCase>& cases) {
  auto& s = store.s;
  std::string quoted;
  for (std::size_t start = 0; start < columns.size();) {
    const auto comma = columns.find(", ", start);
    const auto column = columns.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    quoted += (quoted.empty() ? "quote(" : " || '|' || quote(") + column + ")";
    start = comma == std::string::npos ? columns.size() : comma + 2;
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    store.clear();
    if (!c.setup.empty()) s.exec(fmt::format(fmt::runtime(c.setup), s.owner));
    auto answer = store.apply(type, json::array({store.owned(c.row)}));
    if (!answer) {
      EXPECT_EQ(answer.error(), c.stored);
      continue;
    }
    EXPECT_EQ(json(*answer)["applied_count"], 1);
    EXPECT_EQ(s.row("SELECT " + quoted + " FROM " + table + " WHERE id = '" + c.row["id"].get<std::string>() + "'"),
              c.stored);
  }
}

}  // namespace zendaro::test::cloud
