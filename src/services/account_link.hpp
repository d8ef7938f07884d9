#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "database/profile_store.hpp"
#include "database/sqlite.hpp"
#include "repositories/identity_repository.hpp"

namespace zendaro {

inline constexpr std::string_view kAuthUserIdRequired = "auth_user_id is required";
// Account ids become folder names and owner ids; the hosted side only hands out UUIDs.
inline constexpr std::string_view kAuthUserIdNotUuid = "auth_user_id must be a lower-case UUID";
// The web side looks for this marker and shows its own message.
inline constexpr std::string_view kSwitchBlockedActiveSession = "identity/switch-blocked-active-session";
inline constexpr std::string_view kAuthProfileDefaultName = "Zendaro User";
inline constexpr std::size_t kDisplayNameMaxChars = 64;
inline constexpr std::size_t kAvatarUrlMaxChars = 2048;

// Which local profile an account sign-in lands on.
enum class LinkAction { ActivateExisting, LinkActiveProfile, CreateNewProfile };
std::string_view link_action_name(LinkAction action);

// First matching rule wins: the account's own row; else a profile linked elsewhere or claimed
// by another account gives way to a new one; else the active profile is claimed.
LinkAction decide_link_action(const std::optional<LinkedIdentity>& existing,
                              const std::optional<std::string>& active_auth_user_id,
                              const std::optional<std::string>& active_last_auth_user_id, std::string_view auth_user_id);

// The account's profile fields as they are stored.
using LinkProfileFields = identity_repository::ProfileAuthFields;

// Trimmed and lower-cased beyond ASCII; absent when empty.
std::optional<std::string> normalize_link_email(const std::optional<std::string>& email);
// The trimmed name unless blank or a placeholder name, else the e-mail's local part; each
// cut to 64 characters.
std::optional<std::string> normalize_link_display_name(const std::optional<std::string>& name,
                                                       const std::optional<std::string>& normalized_email);
// Only secure URLs are kept, cut to 2048 characters.
std::optional<std::string> normalize_link_avatar_url(const std::optional<std::string>& url);
LinkProfileFields normalize_link_fields(const std::optional<std::string>& email, const std::optional<std::string>& name,
                                        const std::optional<std::string>& avatar_url);

// The text's first max_chars code points.
std::string first_chars(std::string_view text, std::size_t max_chars);

struct LinkRequest {
  std::string auth_user_id;
  std::optional<std::string> email;
  std::optional<std::string> display_name;
  std::optional<std::string> avatar_url;
};

// Errors are the command's answer texts.
using LinkStatus = std::expected<void, std::string>;

// Makes the account's local profile the active one and reopens its database.
LinkStatus link_auth_user_blocking(db::ProfileStore& store, const LinkRequest& request);
// Removes the active profile's link and reopens its database under the profile id.
LinkStatus unlink_auth_user(db::ProfileStore& store);

// The steps of a link, on the root connection its caller holds inside the link transaction.
LinkStatus ensure_switch_allowed(db::SqliteConnection& root, std::string_view active_profile_id,
                                 std::string_view active_product_user_id, std::string_view target_profile_id);
std::expected<std::string, std::string> create_auth_profile(db::SqliteConnection& root, std::string_view auth_user_id,
                                                            const LinkProfileFields& fields, std::string_view now);
LinkStatus update_profile_auth(db::SqliteConnection& root, std::string_view profile_id, std::string_view auth_user_id,
                               const LinkProfileFields& fields, std::string_view now);
LinkStatus switch_active_identity(db::SqliteConnection& root, std::int64_t row_id, std::string_view now);

}  // namespace zendaro
