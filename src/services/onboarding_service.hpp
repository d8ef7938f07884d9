#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "util/time.hpp"

namespace zendaro {

inline constexpr std::string_view kCurrentScreenRequired = "current_screen is required";
inline constexpr std::string_view kQuestionKeyRequired = "question_key is required";
inline constexpr std::string_view kCompleteNeedsResponses =
    "Cannot mark onboarding complete without saved onboarding responses";
inline constexpr std::string_view kConsentVersionRequired = "version is required";
inline constexpr std::string_view kConsentHashRequired = "text_hash is required";

// How far the first-run journey came and its answers, for the owner on the locked profile
// connection. No use case opens a transaction: each statement commits by itself and the first
// failure ends the use case with the statements before it kept.
namespace onboarding {

// The screen id trimmed; saving a screen always clears the completed mark.
Result<void> save_progress(db::SqliteConnection& connection, const std::string& owner, std::string_view screen,
                                time::Timestamp now);
// Any JSON value, stored compact with the keys of every object in byte order.
Result<void> save_response(db::SqliteConnection& connection, const std::string& owner, std::string_view key,
                                const nlohmann::json& value, time::Timestamp now);
// {current_screen, completed, responses: [{question_key, response_value, answered_at}]}.
Result<nlohmann::ordered_json> load_progress(db::SqliteConnection& connection, const std::string& owner);
Result<void> mark_complete(db::SqliteConnection& connection, const std::string& owner, time::Timestamp now);
// Forgets progress, answers and consents, and clears the profile's onboarding marks.
Result<void> reset(db::SqliteConnection& connection, const std::string& owner, time::Timestamp now);
Result<bool> has_privacy_consent(db::SqliteConnection& connection, const std::string& owner,
                                      std::string_view version);

// Records an agreement: the consent row, then the profile's copy {accepted_at, consent_text_hash,
// policy_version}; `updated_at` is read a moment after `accepted_at`.
Result<void> save_privacy_consent(db::SqliteConnection& connection, const std::string& owner,
                                       std::string_view version, std::string_view text_hash,
                                       time::Timestamp accepted_at, time::Timestamp updated_at);

// Compact JSON with sorted keys at every depth.
std::string canonical_json(const nlohmann::json& value);
// Stored text parsed as JSON; text that is not JSON comes back as a JSON string of itself.
nlohmann::ordered_json stored_value(std::string_view text);

}  // namespace onboarding

}  // namespace zendaro
