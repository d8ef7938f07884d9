#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/sqlite.hpp"
#include "models/project.hpp"
#include "models/record_fields.hpp"
#include "errors/error.hpp"
#include "util/time.hpp"

namespace zendaro {

inline constexpr std::string_view kProjectNotFound = "project not found";
inline constexpr std::string_view kProjectTracked = "This project is being tracked. Stop or switch first.";
inline constexpr std::string_view kRateRequired = "rate is required for hourly or fixed projects";
inline constexpr std::string_view kClientNotFound = "client not found";
inline constexpr std::string_view kProjectNeedsName = "A project needs a name.";
inline constexpr std::string_view kHourlyNeedsRate = "An hourly project needs a rate above zero.";
inline constexpr std::string_view kFixedNeedsFee = "A fixed-fee project needs a fee above zero.";
// Rates and fees far beyond any real price would price tracked time as infinity.
inline constexpr double kMaxRate = 1e9;
inline constexpr std::string_view kRateOutOfRange = "A rate or fee must be a number from 0 to 1,000,000,000.";
// Finite, not negative, at most kMaxRate.
bool rate_in_range(double rate);
// "unknown billing method: {}"
std::string unknown_billing_method_text(std::string_view method);

struct CreateProjectRequest {
  std::string name;
  std::optional<std::string> color;
  std::optional<std::string> description;
  std::optional<std::string> icon;
  std::optional<std::string> billing_method;
  std::optional<double> rate;
  std::optional<std::string> client_id;
};

// The create command's parameters, in order, under the camelCase of each name.
using CreateProjectField = Field<CreateProjectRequest, std::string, std::optional<std::string>, std::optional<double>>;
inline constexpr std::array<CreateProjectField, 7> kCreateProjectFields = {{
    {"name", &CreateProjectRequest::name},
    {"color", &CreateProjectRequest::color},
    {"description", &CreateProjectRequest::description},
    {"icon", &CreateProjectRequest::icon},
    {"billing_method", &CreateProjectRequest::billing_method},
    {"rate", &CreateProjectRequest::rate},
    {"client_id", &CreateProjectRequest::client_id},
}};
template <>
struct RecordInfo<CreateProjectRequest> {
  static constexpr std::string_view kName = "CreateProjectRequest";
  static constexpr const auto& kFields = kCreateProjectFields;
};

// Each field as sent, or absent to keep the stored value.
struct ProjectPatch {
  std::optional<std::string> name;
  std::optional<std::string> color;
  std::optional<std::string> description;
  std::optional<std::string> icon;
  std::optional<std::string> status;
  std::optional<std::string> billing_method;
  std::optional<double> rate;
};

// The update command's parameters after the project id.
using ProjectPatchField = Field<ProjectPatch, std::optional<std::string>, std::optional<double>>;
inline constexpr std::array<ProjectPatchField, 7> kProjectPatchFields = {{
    {"name", &ProjectPatch::name},
    {"color", &ProjectPatch::color},
    {"description", &ProjectPatch::description},
    {"icon", &ProjectPatch::icon},
    {"status", &ProjectPatch::status},
    {"billing_method", &ProjectPatch::billing_method},
    {"rate", &ProjectPatch::rate},
}};
template <>
struct RecordInfo<ProjectPatch> {
  static constexpr std::string_view kName = "ProjectPatch";
  static constexpr const auto& kFields = kProjectPatchFields;
};

// The project store's use cases on the locked profile connection of the owner. Each write is
// one transaction; the row it answers is read before COMMIT, so a stored row is never reported
// as a failure.
namespace project_store {

Result<ProjectRow> create_project(db::SqliteConnection& connection, const std::string& owner,
                                       const CreateProjectRequest& request, time::Timestamp now);
Result<void> update_project(db::SqliteConnection& connection, const std::string& owner, const std::string& id,
                                 const ProjectPatch& patch, time::Timestamp now);
// "archived", "active" or "completed".
Result<void> set_project_status(db::SqliteConnection& connection, const std::string& owner,
                                     const std::string& id, const std::string& status, time::Timestamp now);
Result<std::vector<ProjectRow>> get_projects(db::SqliteConnection& connection, const std::string& owner);
Result<std::vector<ProjectEntryRow>> get_project_entries(db::SqliteConnection& connection,
                                                              const std::string& owner);
// Detaches the project's entries, segments and rules, drops its unsent uploads and deletes it.
Result<DeleteProjectOutcome> delete_project(db::SqliteConnection& connection, const std::string& owner,
                                                 const std::string& id, time::Timestamp now);
Result<std::vector<TrayProjectRow>> get_tray_projects(db::SqliteConnection& connection, const std::string& owner,
                                                           std::optional<std::uint32_t> limit);

// 6 when absent, then clamped to 1..10.
std::int64_t tray_limit(std::optional<std::uint32_t> limit);

}  // namespace project_store

}  // namespace zendaro
