/*
 * Checks and stores the first-run journey of one owner: the current screen, the answers and the
 * privacy consent. Screen, key, version and hash are trimmed and refused when blank before the
 * database is touched. Answers go in as canonical JSON text and come back out parsed. Completing,
 * resetting and consenting write their own rows first and the profile last, so the profile is not
 * changed when an earlier step fails.
 */
#include "services/onboarding_service.hpp"

#include "repositories/onboarding_repository.hpp"
#include "util/ids.hpp"
#include "util/text.hpp"

namespace zendaro::onboarding {

namespace repo = onboarding_repository;

namespace {

// Written as the current screen on completion, so load_progress then reports it in place of the
// last screen saved.
constexpr std::string_view kTrackingScreen = "tracking";

}  // namespace

// Both {"b":1,"a":2} and {"a":2,"b":1} become {"a":2,"b":1}, so equal objects give equal text.
// dump() throws on strings that are not valid UTF-8.
std::string canonical_json(const nlohmann::json& value) {
  // nlohmann::json keeps object members in a std::map, so dump() writes them in byte order at
  // every depth whatever order they arrived in.
  return value.dump();
}

nlohmann::ordered_json stored_value(std::string_view text) {
  // With `false`, bad input yields a discarded value instead of an exception. Stored 42 comes back
  // as a number, while the bare word blue is not JSON and comes back as the string "blue".
  auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return nlohmann::ordered_json(std::string(text));
  return parsed;
}

Result<void> save_progress(db::SqliteConnection& connection, const std::string& owner, std::string_view screen,
                                time::Timestamp now) {
  const std::string trimmed(text::trim_white_space(screen));
  if (trimmed.empty()) return refuse(kCurrentScreenRequired);
  // The 0 is the completed mark that load_progress compares with 1.
  return repo::upsert_progress(connection, ids::new_uuid_v4(), owner, trimmed, 0, time::format_offset(now));
}

Result<void> save_response(db::SqliteConnection& connection, const std::string& owner, std::string_view key,
                                const nlohmann::json& value, time::Timestamp now) {
  const std::string trimmed(text::trim_white_space(key));
  if (trimmed.empty()) return refuse(kQuestionKeyRequired);
  // A JSON null is a valid answer and is stored as the text null.
  return repo::upsert_response(connection, ids::new_uuid_v4(), owner, trimmed, canonical_json(value),
                                    time::format_offset(now));
}

Result<nlohmann::ordered_json> load_progress(db::SqliteConnection& connection, const std::string& owner) {
  auto progress = repo::find_progress(connection, owner);
  if (!progress) return fail(progress.error());
  auto answers = repo::responses(connection, owner);
  if (!answers) return fail(answers.error());

  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  // These defaults stand for an owner without a progress row, so both keys are present in the
  // answer either way.
  out["current_screen"] = nullptr;
  out["completed"] = false;
  if (*progress) {
    if ((*progress)->current_screen) out["current_screen"] = *(*progress)->current_screen;
    out["completed"] = (*progress)->completed == 1;
  }
  auto list = nlohmann::ordered_json::array();
  for (const auto& answer : *answers) {
    nlohmann::ordered_json item = nlohmann::ordered_json::object();
    item["question_key"] = answer.question_key;
    item["response_value"] = stored_value(answer.response_value);
    item["answered_at"] = answer.answered_at;
    list.push_back(std::move(item));
  }
  // An empty array when nothing was answered, never a missing key.
  out["responses"] = std::move(list);
  return out;
}

Result<void> mark_complete(db::SqliteConnection& connection, const std::string& owner, time::Timestamp now) {
  auto count = repo::count_responses(connection, owner);
  if (!count) return fail(count.error());
  // Checked before the first write, so a refusal changes nothing.
  if (*count == 0) return refuse(kCompleteNeedsResponses);
  // One stamp for both writes, so the progress row and the profile carry the same time.
  const std::string at = time::format_offset(now);
  if (auto done = repo::upsert_progress(connection, ids::new_uuid_v4(), owner, std::string(kTrackingScreen), 1, at);
      !done)
    return done;
  return repo::mark_profile_complete(connection, owner, at);
}

Result<void> reset(db::SqliteConnection& connection, const std::string& owner, time::Timestamp now) {
  // The profile's marks are reset only after all three deletes succeeded; a failure before that
  // leaves them as they were.
  if (auto done = repo::delete_progress(connection, owner); !done) return done;
  if (auto done = repo::delete_responses(connection, owner); !done) return done;
  if (auto done = repo::delete_consents(connection, owner); !done) return done;
  return repo::reset_profile_onboarding(connection, owner, time::format_offset(now));
}

Result<bool> has_privacy_consent(db::SqliteConnection& connection, const std::string& owner,
                                      std::string_view version) {
  const std::string trimmed(text::trim_white_space(version));
  if (trimmed.empty()) return refuse(kConsentVersionRequired);
  // A missing consent is the answer false, not an error.
  auto found = repo::has_consent(connection, owner, trimmed);
  if (!found) return fail(found.error());
  return *found;
}

Result<void> save_privacy_consent(db::SqliteConnection& connection, const std::string& owner,
                                       std::string_view version, std::string_view text_hash,
                                       time::Timestamp accepted_at, time::Timestamp updated_at) {
  const std::string trimmed_version(text::trim_white_space(version));
  const std::string trimmed_hash(text::trim_white_space(text_hash));
  // When both are blank, the version's text is the one answered.
  if (trimmed_version.empty()) return refuse(kConsentVersionRequired);
  if (trimmed_hash.empty()) return refuse(kConsentHashRequired);
  // Formatted once, so the consent row and the profile's copy hold the identical text.
  const std::string accepted = time::format_offset(accepted_at);
  if (auto done = repo::upsert_consent(connection, ids::new_uuid_v4(), owner, trimmed_version, accepted,
                                            trimmed_hash);
      !done)
    return done;
  // The type keeps insertion order, and the keys are added in byte order, which gives the same
  // layout canonical_json would.
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  record["accepted_at"] = accepted;
  record["consent_text_hash"] = trimmed_hash;
  record["policy_version"] = trimmed_version;
  return repo::set_profile_consent(connection, owner, record.dump(), time::format_offset(updated_at));
}

}  // namespace zendaro::onboarding
