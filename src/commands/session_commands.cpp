/*
 * Stores, loads and clears the session's refresh token through the SessionKeychain that the app
 * context holds. Store and load first refuse calls from outside the main window, while clear skips
 * that test. The keychain call itself runs through on_blocking_pool, and its closure shares
 * ownership of the keychain, so the object stays alive while the work uses it.
 */
#include "commands/session_commands.hpp"

#include <cstdint>
#include <memory>

#include "commands/local_store_frame.hpp"
#include "commands/main_window_only.hpp"
#include "lib/app_context.hpp"
#include "services/keychain.hpp"
#include "util/text.hpp"

namespace zendaro {

namespace {

// Null covers both a context without an app and an app that returns no keychain; callers answer
// either with kNoKeychain.
std::shared_ptr<SessionKeychain> keychain_of(CommandContext& context) {
  return context.app ? context.app->state<SessionKeychain>() : nullptr;
}

}  // namespace

Outcome session_store(CommandContext& context, const std::string& refresh_token) {
  if (auto refused = refuse_outside_main_window(context, "session_store")) return std::unexpected(std::move(*refused));
  // Unicode White_Space, not only ASCII: a token pasted with a no-break space around it must not
  // be stored with it.
  std::string token(text::trim_white_space(refresh_token, text::HighByte::Stray));
  // Tested after trimming, so a token made only of spaces counts as missing. It also comes before
  // the keychain lookup, so an empty token is reported as such even when there is no keychain.
  if (token.empty()) return std::unexpected(std::string(kRefreshTokenRequired));
  auto keychain = keychain_of(context);
  if (!keychain) return std::unexpected(std::string(kNoKeychain));
  // The trimmed token is moved into the closure and must not be used in this function afterwards.
  auto stored = on_blocking_pool(context, kKeychainStoreLabel, [keychain, token = std::move(token)] {
    return keychain->store_refresh_token(token);
  });
  if (!stored) return std::unexpected(std::move(stored.error()));
  return answer_null();
}

Outcome session_load(CommandContext& context) {
  if (auto refused = refuse_outside_main_window(context, "session_load")) return std::unexpected(std::move(*refused));
  auto keychain = keychain_of(context);
  if (!keychain) return std::unexpected(std::string(kNoKeychain));
  auto loaded = on_blocking_pool(context, kKeychainLoadLabel,
                                                              [keychain] { return keychain->load_refresh_token(); });
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  // The result has two layers: the outer one tells whether the load worked, the inner one whether
  // there was a token. Having no token is a normal answer, null, and not an error.
  if (!*loaded) return answer_null();
  return nlohmann::ordered_json(std::move(**loaded));
}

// Open to every window: signing out anywhere must be able to forget the token.
Outcome session_clear(CommandContext& context) {
  auto keychain = keychain_of(context);
  if (!keychain) return std::unexpected(std::string(kNoKeychain));
  auto cleared = on_blocking_pool(context, kKeychainClearLabel, [keychain] { return keychain->clear_refresh_token(); });
  if (!cleared) return std::unexpected(std::move(cleared.error()));
  return answer_null();
}

Status register_session_commands(Registry& registry) {
  const CommandEntry commands[] = {
      {"session_store",
       [](ArgReader& args) -> CommandBody {
         auto refresh_token = args.text("refreshToken");
         return [refresh_token](CommandContext& context) { return session_store(context, refresh_token); };
       }},
      {"session_load", no_args(session_load)},
      {"session_clear", no_args(session_clear)},
  };
  return add_commands(registry, commands);
}

}  // namespace zendaro
