/*
 * Ties a signed-in account to a local profile, or unties it, by changing identity rows in the root
 * database and then reopening the active profile. Linking checks the account id, begins the
 * profile switch, reads the active identity and cleans the request's fields. One root transaction
 * then chooses among activating a known profile, linking the active one and making or adopting
 * another. Only after the commit is the identity cache cleared and the profile reopened, in that
 * order. Unlinking takes the same path with a single write. Failures travel as plain text.
 */
#include "services/account_link.hpp"

#include <locale.h>
#include <wctype.h>

#include <utility>

#include "database/active_identity.hpp"
#include "database/owner_rekey.hpp"
#include "errors/error.hpp"
#include "repositories/identity_repository.hpp"
#include "services/active_profile.hpp"
#include "services/local_identity.hpp"
#include "util/ids.hpp"
#include "util/log.hpp"
#include "util/text.hpp"
#include "util/time.hpp"

namespace zendaro {

namespace {

using db::SqliteConnection;

// Returning the bare unexpected value lets these helpers serve functions that answer a LinkStatus
// as well as create_auth_profile, which answers a string.
std::unexpected<std::string> refusal(std::string_view text) { return std::unexpected(std::string(text)); }
// SQL failures answer the storage layer's own text; the store's named steps their display text.
std::unexpected<std::string> storage_error(const Error& error) { return std::unexpected(error.message()); }
std::unexpected<std::string> display_error(const Error& error) { return std::unexpected(error.display()); }

// The C library's Unicode case tables, whatever locale the process runs in.
locale_t unicode_ctype() {
  // Made once on first use and kept for the life of the process, so callers must not free it. If
  // the system has no C.UTF-8 locale, the "C" locale stands in, where only ASCII letters can be
  // relied on to change case.
  static const locale_t locale = [] {
    locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return made != static_cast<locale_t>(nullptr) ? made : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  }();
  return locale;
}

bool is_letter(char32_t c) { return iswalpha_l(static_cast<wint_t>(c), unicode_ctype()) != 0; }

// Full lower-casing: the one-to-one mappings plus the two that depend on more than the code
// point itself (dotted capital I becomes i with a combining dot; a word-final sigma is final).
std::string lower_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Zero stands for the start of the text, where a sigma has no letter before it.
  char32_t previous = 0;
  const auto at = [text](std::size_t i) { return text::decode_utf8_at(text, i, text::HighByte::Stray); };
  for (std::size_t i = 0; i < text.size();) {
    auto [c, n] = at(i);
    i += n;
    // One code point becomes two, so the result can outgrow the input: two bytes of UTF-8 turn
    // into three. The reserved size is only a starting point.
    if (c == 0x130) {
      text::append_utf8(out, U'i');
      text::append_utf8(out, 0x307);
    } else if (c == 0x3A3) {
      // The index has already moved past the sigma, so this looks at the following character. In
      // "ΟΔΟΣ" the last sigma has a letter before it and none after, giving "οδος" with ς; a sigma
      // standing alone becomes σ.
      const bool next_is_letter = i < text.size() && is_letter(at(i).code);
      text::append_utf8(out, previous != 0 && is_letter(previous) && !next_is_letter ? 0x3C2 : 0x3C3);
    } else {
      text::append_utf8(out, static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), unicode_ctype())));
    }
    previous = c;
  }
  return out;
}

using text::equals_ascii_case_insensitive;

// Capital hex digits are refused, not folded. Account ids are compared as text and also serve as
// profile ids, so two spellings of one UUID would count as two accounts.
bool is_canonical_uuid(std::string_view text) {
  if (!ids::is_uuid(text)) return false;
  for (char c : text)
    if (c >= 'A' && c <= 'F') return false;
  return true;
}

// Absent, empty and all-blank input all become none, so a value that comes back always has at
// least one character.
std::optional<std::string> trimmed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view t = text::trim_white_space(*text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

// The steps of one action; every write is inside the caller's transaction.
struct LinkStep {
  // These are references to locals of link_auth_user_blocking, so a step must not outlive that
  // call. The active identity is the one read before the change, and the braces that build a step
  // fill the members in this order.
  SqliteConnection& root;
  const CanonicalIdentity& active;
  const std::string& auth;
  const LinkProfileFields& fields;
  const std::string& now;

  // The switch check comes before the writes and compares the target with the profile still
  // active. When the target is already active the check passes at once, and the rest just
  // refreshes the stamps and profile fields.
  LinkStatus activate_existing(const LinkedIdentity& target) {
    log::info("[AUTH_LINK] activate_existing target_profile={}", ids::short_id(target.profile_id));
    if (auto allowed = ensure_switch_allowed(root, active.profile_id, active.product_user_id(), target.profile_id);
        !allowed)
      return allowed;
    if (auto switched = switch_active_identity(root, target.row_id, now); !switched) return switched;
    if (auto stamped = identity_repository::set_last_auth_user(root, target.row_id, auth, now); !stamped)
      return storage_error(stamped.error());
    return update_profile_auth(root, target.profile_id, auth, fields, now);
  }

  // The profile stays the same, only its owner id changes, so no open entry can block it.
  LinkStatus link_active_profile() {
    log::info("[AUTH_LINK] link_active_profile profile={}", ids::short_id(active.profile_id));
    if (auto linked = identity_repository::link_profile(root, active.profile_id, auth, now); !linked)
      return storage_error(linked.error());
    return update_profile_auth(root, active.profile_id, auth, fields, now);
  }

  // Finds or makes the target profile, checks that the switch is allowed, gives the profile a
  // linked identity row and activates that row last. The check needs the target's id, so it can
  // come after a profile was inserted; a refusal then relies on the surrounding transaction not
  // being committed.
  LinkStatus create_new_profile() {
    log::info("[AUTH_LINK] create_or_activate_new_profile");
    std::optional<std::string> target;
    if (fields.email) {
      // A profile found under the same address is adopted, so the account does not get a second
      // one. Without an address there is nothing to search by and a new profile is made.
      auto reused = identity_repository::unlinked_profile_with_email(root, *fields.email);
      if (!reused) return storage_error(reused.error());
      target = std::move(*reused);
    }
    if (!target) {
      auto created = create_auth_profile(root, auth, fields, now);
      if (!created) return std::unexpected(std::move(created.error()));
      target = std::move(*created);
    }
    log::info("[AUTH_LINK] target_profile={}", ids::short_id(*target));
    if (auto allowed = ensure_switch_allowed(root, active.profile_id, active.product_user_id(), *target); !allowed)
      return allowed;

    auto row = identity_repository::row_of_profile(root, *target);
    if (!row) return storage_error(row.error());
    std::int64_t row_id = 0;
    // An adopted profile may already have an identity row. That row is linked in place and keeps
    // its id; a new one is inserted only when there is none.
    if (*row) {
      row_id = **row;
      if (auto linked = identity_repository::set_auth_user(root, row_id, auth, now); !linked)
        return storage_error(linked.error());
    } else {
      // The device keeps one id for all its profiles.
      auto inserted = identity_repository::insert_linked(root, *target, active.device_id, auth, now);
      if (!inserted) return storage_error(inserted.error());
      row_id = *inserted;
    }
    if (auto updated = update_profile_auth(root, *target, auth, fields, now); !updated) return updated;
    return switch_active_identity(root, row_id, now);
  }
};

// Runs `change` in one transaction on the root database, committing only when it succeeds.
template <class Change>
LinkStatus in_root_transaction(db::ProfileStore& store, Change&& change) {
  // The handle, the lock and the transaction are declared in this order so that they are destroyed
  // in reverse: the transaction ends while the connection is still locked.
  auto handle = store.root();
  if (!handle) return display_error(handle.error());
  auto root = (*handle)->lock();
  if (!root) return storage_error(root.error());
  auto tx = db::Transaction::begin(**root);
  if (!tx) return storage_error(tx.error());
  // Leaving here skips the commit, so a step may fail halfway through its writes and simply return
  // its error.
  if (LinkStatus done = change(**root); !done) return done;
  if (auto committed = tx->commit(); !committed) return storage_error(committed.error());
  return {};
}

}  // namespace

std::string_view link_action_name(LinkAction action) {
  switch (action) {
    case LinkAction::ActivateExisting: return "ActivateExisting";
    case LinkAction::LinkActiveProfile: return "LinkActiveProfile";
    case LinkAction::CreateNewProfile: return "CreateNewProfile";
  }
  // Reached only by a value outside the enumerators. The switch has no default, which lets the
  // compiler warn when a new action lacks a name.
  return "ActivateExisting";
}

// A profile already linked to the account wins over everything else. Otherwise the active profile
// is claimed only if it has no account now and its last one was absent, blank or this same
// account. After account A signs out, A gets LinkActiveProfile again, while B gets
// CreateNewProfile and leaves A's profile alone.
LinkAction decide_link_action(const std::optional<LinkedIdentity>& existing,
                              const std::optional<std::string>& active_auth_user_id,
                              const std::optional<std::string>& active_last_auth_user_id, std::string_view auth_user_id) {
  if (existing) return LinkAction::ActivateExisting;
  const std::string_view account = text::trim_white_space(auth_user_id);
  // A blank stored id counts as no account, just like an absent one.
  if (active_auth_user_id && !text::trim_white_space(*active_auth_user_id).empty()) return LinkAction::CreateNewProfile;
  if (!active_last_auth_user_id) return LinkAction::LinkActiveProfile;
  const std::string_view last = text::trim_white_space(*active_last_auth_user_id);
  if (last.empty() || last == account) return LinkAction::LinkActiveProfile;
  return LinkAction::CreateNewProfile;
}

// The limit counts code points, not bytes, so a cut never splits a valid multi-byte character:
// "éa" cut to 1 keeps the two bytes of "é". Shorter text comes back whole.
std::string first_chars(std::string_view text, std::size_t max_chars) {
  std::size_t i = 0;
  for (std::size_t count = 0; i < text.size() && count < max_chars; ++count)
    i += text::decode_utf8_at(text, i, text::HighByte::Stray).length;
  return std::string(text.substr(0, i));
}

std::optional<std::string> normalize_link_email(const std::optional<std::string>& email) {
  auto text = trimmed(email);
  if (!text) return std::nullopt;
  return lower_case(*text);
}

std::optional<std::string> normalize_link_display_name(const std::optional<std::string>& name,
                                                       const std::optional<std::string>& normalized_email) {
  // The two built-in default names count as no name given, in any ASCII letter case, so they give
  // way to the name taken from the address.
  if (auto given = trimmed(name); given && !equals_ascii_case_insensitive(*given, kLocalUserDisplayName) &&
                                  !equals_ascii_case_insensitive(*given, kAuthProfileDefaultName))
    return first_chars(*given, kDisplayNameMaxChars);
  if (!normalized_email) return std::nullopt;
  // Without an '@' find returns npos and the whole text is taken; with nothing before the '@' the
  // part is empty and the answer is none.
  const std::string_view local = std::string_view(*normalized_email).substr(0, normalized_email->find('@'));
  auto part = trimmed(std::string(local));
  if (!part) return std::nullopt;
  return first_chars(*part, kDisplayNameMaxChars);
}

// The scheme is compared in lower case only. Any other address is dropped as none and does not
// fail the link.
std::optional<std::string> normalize_link_avatar_url(const std::optional<std::string>& url) {
  auto text = trimmed(url);
  if (!text || text->size() <= 7 || !text->starts_with("https://")) return std::nullopt;
  return first_chars(*text, kAvatarUrlMaxChars);
}

LinkProfileFields normalize_link_fields(const std::optional<std::string>& email, const std::optional<std::string>& name,
                                        const std::optional<std::string>& avatar_url) {
  LinkProfileFields fields;
  fields.email = normalize_link_email(email);
  // The e-mail must be normalized first, because the display name falls back to the part before
  // its '@'.
  fields.display_name = normalize_link_display_name(name, fields.email);
  fields.avatar_url = normalize_link_avatar_url(avatar_url);
  return fields;
}

// Staying on the same profile is always allowed. For a real switch both the profile's own files
// and the root database are asked for an open entry, and one found in either place refuses it. A
// check that itself fails also stops the switch, so an unreadable store is not taken for an idle
// one.
LinkStatus ensure_switch_allowed(SqliteConnection& root, std::string_view active_profile_id,
                                 std::string_view active_product_user_id, std::string_view target_profile_id) {
  if (target_profile_id == active_profile_id) return {};
  auto in_files = db::profile_paths_have_open_entry(active_product_user_id, active_profile_id);
  if (!in_files) return display_error(in_files.error());
  if (*in_files) return refusal(kSwitchBlockedActiveSession);
  auto open = identity_repository::has_open_entry(root, active_product_user_id, active_profile_id);
  if (!open) return storage_error(open.error());
  if (*open) return refusal(kSwitchBlockedActiveSession);
  return {};
}

std::expected<std::string, std::string> create_auth_profile(SqliteConnection& root, std::string_view auth_user_id,
                                                            const LinkProfileFields& fields, std::string_view now) {
  // The given name comes first, then the part of the address before '@', then the default name.
  // normalize_link_fields applies the same fallback, so this one matters for fields filled in
  // another way.
  std::string display_name = fields.display_name.value_or("");
  if (display_name.empty() && fields.email) {
    auto local = trimmed(fields.email->substr(0, fields.email->find('@')));
    if (local) display_name = first_chars(*local, kDisplayNameMaxChars);
  }
  if (display_name.empty()) display_name = kAuthProfileDefaultName;
  // An address a linked profile already holds would make the unique e-mail column ignore the
  // insert and leave the account without a profile; the new one starts without an address.
  std::optional<std::string> email = fields.email;
  if (email) {
    auto taken = identity_repository::email_taken(root, *email);
    if (!taken) return storage_error(taken.error());
    // Only the local copy is cleared. A display name already derived from the address stays.
    if (*taken) email.reset();
  }
  identity_repository::NewProfile profile;
  // The account id doubles as the profile id, which is why the function can return it without
  // reading the row back.
  profile.id = std::string(auth_user_id);
  profile.auth_user_id = profile.id;
  profile.display_name = std::move(display_name);
  profile.email = std::move(email);
  profile.avatar_url = fields.avatar_url;
  profile.work_schedule = default_work_schedule_json();
  if (auto made = identity_repository::insert_profile(root, profile, now); !made) return storage_error(made.error());
  return std::string(auth_user_id);
}

LinkStatus update_profile_auth(SqliteConnection& root, std::string_view profile_id, std::string_view auth_user_id,
                               const LinkProfileFields& fields, std::string_view now) {
  if (auto stamped = identity_repository::stamp_profile_auth(root, profile_id, auth_user_id, fields, now); !stamped)
    return storage_error(stamped.error());
  return {};
}

// Changes only which identity row the root database marks active. The open profile connection
// still belongs to the old profile until the caller reopens it.
LinkStatus switch_active_identity(SqliteConnection& root, std::int64_t row_id, std::string_view now) {
  if (auto activated = identity_repository::activate(root, row_id, now); !activated)
    return storage_error(activated.error());
  return {};
}

LinkStatus link_auth_user_blocking(db::ProfileStore& store, const LinkRequest& request) {
  const std::string auth(text::trim_white_space(request.auth_user_id));
  // Both checks on the id run before the switch begins, so a bad request never disturbs the open
  // profile.
  if (auth.empty()) return refusal(kAuthUserIdRequired);
  if (!is_canonical_uuid(auth)) return display_error(Error::validation(std::string(kAuthUserIdNotUuid)));
  // The log records whether an address came, not the address itself.
  const bool email_present = trimmed(request.email).has_value();
  log::info("[AUTH_LINK] start auth={} email_present={}", ids::short_id(auth), email_present);

  // From here until the reopen no command can take the profile connection (see ActiveProfileSwitch).
  auto change = ActiveProfileSwitch::begin(store);
  if (!change) return display_error(change.error());

  auto active = LocalIdentity::active(store);
  if (!active) return display_error(active.error());
  log::info("[AUTH_LINK] resolved active profile={} active_auth={}", ids::short_id(active->profile_id),
            ids::short_id(active->auth_user_id.value_or("")));

  const LinkProfileFields fields = normalize_link_fields(request.email, request.display_name, request.avatar_url);
  // One stamp serves all writes of this request, so the rows it touches carry the same time.
  const std::string now = time::format_offset(time::now());

  LinkStatus linked = in_root_transaction(store, [&](SqliteConnection& root) -> LinkStatus {
    // These lookups run inside the transaction, so the action is chosen from the same root state
    // that the step then changes.
    auto existing = identity_repository::find_linked(root, auth);
    if (!existing) return storage_error(existing.error());
    auto last = identity_repository::last_auth_user_id(root, active->profile_id);
    if (!last) return storage_error(last.error());

    const LinkAction action = decide_link_action(*existing, active->auth_user_id, *last, auth);
    log::info("[AUTH_LINK] action={} existing_profile={}", link_action_name(action),
              ids::short_id(*existing ? (*existing)->profile_id : std::string()));

    LinkStep step{root, *active, auth, fields, now};
    // The double dereference is valid because decide_link_action answers ActivateExisting only
    // when a linked identity was found.
    LinkStatus done = action == LinkAction::ActivateExisting    ? step.activate_existing(**existing)
                      : action == LinkAction::LinkActiveProfile ? step.link_active_profile()
                                                                : step.create_new_profile();
    // Written before the commit runs, so this line alone does not show that the changes were
    // stored.
    if (done) log::info("[AUTH_LINK] committing root identity changes");
    return done;
  });
  if (!linked) return linked;

  log::info("[AUTH_LINK] reopening active profile database");
  // The cache goes first, since a reopen that met the old identity would lead back to the previous
  // profile. The commit already stands here: an error from this point on concerns the reopening
  // and does not undo the link.
  if (auto cleared = LocalIdentity::clear_cache(store); !cleared) return display_error(cleared.error());
  if (auto reopened = change->reopen(); !reopened) return display_error(reopened.error());
  log::info("[AUTH_LINK] complete auth={}", ids::short_id(auth));
  return {};
}

// The active profile stays the active one and only loses its account, so open entries are not
// checked. The cache and the connection are still renewed, because both were set up under the old
// owner.
LinkStatus unlink_auth_user(db::ProfileStore& store) {
  auto change = ActiveProfileSwitch::begin(store);
  if (!change) return display_error(change.error());
  auto active = LocalIdentity::active(store);
  if (!active) return display_error(active.error());
  const std::string now = time::format_offset(time::now());
  LinkStatus unlinked = in_root_transaction(store, [&](SqliteConnection& root) -> LinkStatus {
    // last_auth_user_id stays: the same account may claim the profile again.
    if (auto done = identity_repository::unlink_profile(root, active->profile_id, now); !done)
      return storage_error(done.error());
    return {};
  });
  if (!unlinked) return unlinked;
  if (auto cleared = LocalIdentity::clear_cache(store); !cleared) return display_error(cleared.error());
  if (auto reopened = change->reopen(); !reopened) return display_error(reopened.error());
  return {};
}

}  // namespace zendaro
