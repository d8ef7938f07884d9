/*
 * Serves the onboarding commands in three steps: read arguments, refuse blank required text, then
 * run a service function through on_owner with the active owner and the locked connection. The
 * blank checks sit in the bodies, before on_owner, so a refusal needs no store. Loading progress
 * goes to the blocking pool, while the other commands run where they are called. Commands that
 * write stamp their rows with command_now.
 */
#include "commands/onboarding_commands.hpp"

#include "commands/local_store_frame.hpp"
#include "services/onboarding_service.hpp"
#include "util/text.hpp"

namespace zendaro {

namespace {

// Appears in the error of a task that dies: "onboarding progress read task failed: ...".
constexpr std::string_view kLoadLabel = "onboarding progress read";

// These commands take no userId: they always work on the active owner.
template <class F>
Outcome on_owner(CommandContext& context, F&& work) {
  // The nullopt stands for "no id requested", so there is no foreign id to refuse.
  // store_error_text keeps the storage layer's raw message for database errors.
  return answer(on_owner_connection(context, std::nullopt, std::forward<F>(work)), store_error_text);
}

// Arguments are checked before the identity, so a blank one is reported even with no profile.
std::optional<std::string_view> blank(std::string_view value, std::string_view message) {
  // Trimming is for the test alone. "  " gives the message, while " intro " passes and goes on to
  // the service with its spaces intact.
  if (text::trim_white_space(value).empty()) return message;
  return std::nullopt;
}

}  // namespace

Status register_onboarding_commands(Registry& registry) {
  const CommandEntry commands[] = {
      {"save_onboarding_progress",
       [](ArgReader& args) -> CommandBody {
         auto screen = args.text("currentScreen");
         return [screen](CommandContext& context) -> Outcome {
           // The message is a view, so it is copied into the std::string that an Outcome's error
           // holds.
           if (auto refused = blank(screen, kCurrentScreenRequired)) return std::unexpected(std::string(*refused));
           return on_owner(context, [&](db::SqliteConnection& connection, const std::string& owner) {
             // The clock is read inside the work, after the lock is taken, so a call that had to
             // wait stamps the time it began writing rather than the time it was asked.
             return onboarding::save_progress(connection, owner, screen, command_now(context));
           });
         };
       }},
      {"save_onboarding_response",
       [](ArgReader& args) -> CommandBody {
         auto key = args.text("questionKey");
         // Kept as raw JSON, so an answer need not be text; only the key is checked for blanks.
         auto value = args.value("value");
         return [key, value](CommandContext& context) -> Outcome {
           if (auto refused = blank(key, kQuestionKeyRequired)) return std::unexpected(std::string(*refused));
           return on_owner(context, [&](db::SqliteConnection& connection, const std::string& owner) {
             return onboarding::save_response(connection, owner, key, value, command_now(context));
           });
         };
       }},
      {"load_onboarding_progress",
       [](ArgReader&) -> CommandBody {
         return [](CommandContext& context) {
           // The pool task holds its own copy of the context. It is mutable because on_owner takes
           // a non-const reference, which a captured copy would not otherwise allow.
           return on_blocking_pool(context, kLoadLabel, [context]() mutable {
             return on_owner(context, [](db::SqliteConnection& connection, const std::string& owner) {
               return onboarding::load_progress(connection, owner);
             });
           });
         };
       }},
      {"mark_onboarding_complete",
       [](ArgReader&) -> CommandBody {
         return [](CommandContext& context) {
           return on_owner(context, [&](db::SqliteConnection& connection, const std::string& owner) {
             return onboarding::mark_complete(connection, owner, command_now(context));
           });
         };
       }},
      {"reset_onboarding_progress",
       [](ArgReader&) -> CommandBody {
         return [](CommandContext& context) {
           return on_owner(context, [&](db::SqliteConnection& connection, const std::string& owner) {
             return onboarding::reset(connection, owner, command_now(context));
           });
         };
       }},
      {"has_privacy_consent",
       [](ArgReader& args) -> CommandBody {
         auto version = args.text("version");
         return [version](CommandContext& context) -> Outcome {
           if (auto refused = blank(version, kConsentVersionRequired)) return std::unexpected(std::string(*refused));
           return on_owner(context, [&](db::SqliteConnection& connection, const std::string& owner) {
             // Takes no time argument: this is a lookup by owner and version and stamps nothing.
             return onboarding::has_privacy_consent(connection, owner, version);
           });
         };
       }},
      {"save_privacy_consent",
       [](ArgReader& args) -> CommandBody {
         auto version = args.text("version");
         auto hash = args.text("textHash");
         return [version, hash](CommandContext& context) -> Outcome {
           // The version is checked first, so when both values are blank the page sees the
           // version's message.
           if (auto refused = blank(version, kConsentVersionRequired)) return std::unexpected(std::string(*refused));
           if (auto refused = blank(hash, kConsentHashRequired)) return std::unexpected(std::string(*refused));
           return on_owner(context, [&](db::SqliteConnection& connection, const std::string& owner) {
             // One reading: the consent and the profile's copy of it carry the same instant.
             const auto accepted = command_now(context);
             return onboarding::save_privacy_consent(connection, owner, version, hash, accepted, accepted);
           });
         };
       }},
  };
  return add_commands(registry, commands);
}

}  // namespace zendaro
