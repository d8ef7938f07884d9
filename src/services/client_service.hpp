#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "database/sqlite.hpp"
#include "models/client.hpp"
#include "models/record_fields.hpp"
#include "services/project_service.hpp"
#include "errors/error.hpp"
#include "util/time.hpp"

namespace zendaro {

inline constexpr std::string_view kClientNeedsName = "A client needs a name.";
inline constexpr std::string_view kNegativeDefaultRate = "A default rate cannot be negative.";
inline constexpr std::string_view kDefaultRateTooHigh = "A default rate can be at most 1,000,000,000.";

// What create and update send: every editable field. Update stores an absent one as NULL.
struct ClientRequest {
  std::string name;
  std::optional<std::string> contact_name;
  std::optional<std::string> email;
  std::optional<std::string> notes;
  std::optional<double> default_rate;
};

// The commands' parameters, in order, under the camelCase of each name.
using ClientRequestField = Field<ClientRequest, std::string, std::optional<std::string>, std::optional<double>>;
inline constexpr std::array<ClientRequestField, 5> kClientRequestFields = {{
    {"name", &ClientRequest::name},
    {"contact_name", &ClientRequest::contact_name},
    {"email", &ClientRequest::email},
    {"notes", &ClientRequest::notes},
    {"default_rate", &ClientRequest::default_rate},
}};
template <>
struct RecordInfo<ClientRequest> {
  static constexpr std::string_view kName = "ClientRequest";
  static constexpr const auto& kFields = kClientRequestFields;
};

// The client store's use cases on the locked profile connection of the owner. Each write is
// one transaction and reads its row back before COMMIT.
namespace client_store {

Result<std::vector<ClientRow>> get_clients(db::SqliteConnection& connection, const std::string& owner);
Result<ClientRow> create_client(db::SqliteConnection& connection, const std::string& owner,
                                     const ClientRequest& request, time::Timestamp now);
Result<ClientRow> update_client(db::SqliteConnection& connection, const std::string& owner,
                                     const std::string& id, const ClientRequest& request, time::Timestamp now);
Result<ClientRow> set_client_notes(db::SqliteConnection& connection, const std::string& owner,
                                        const std::string& id, const std::optional<std::string>& notes,
                                        time::Timestamp now);
Result<ClientRow> set_client_status(db::SqliteConnection& connection, const std::string& owner,
                                         const std::string& id, bool archived, time::Timestamp now);
// Detaches the client's projects (they keep their time), drops its unsent uploads, deletes it.
Result<DeleteClientOutcome> delete_client(db::SqliteConnection& connection, const std::string& owner,
                                               const std::string& id, time::Timestamp now);
Result<void> set_project_client(db::SqliteConnection& connection, const std::string& owner,
                                     const std::string& project_id, const std::optional<std::string>& client_id,
                                     time::Timestamp now);

// The cleaning rules, in the order create and update apply them.
Result<std::string> clean_name(const std::string& name);
// Trimmed, blank as absent, then cut to `limit` characters.
std::optional<std::string> clean_text(const std::optional<std::string>& text, std::size_t limit);
Result<std::optional<double>> clean_default_rate(std::optional<double> rate);

}  // namespace client_store

}  // namespace zendaro
