/*
 * Plays the surroundings of a sign-in for a test: it reads the opened addresses, reads or plants
 * the refresh token, and moves window focus. The fakes arrive by reference and hold all the state.
 */
#include "app/testhost/signin_control.hpp"

#include "platform/fake/keychain.hpp"
#include "platform/fake/url_opener.hpp"
#include "platform/fake/window_manager.hpp"
#include "services/keychain.hpp"
#include "util/json_fields.hpp"

namespace zendaro::testhost {

ControlAnswer handle_signin_control(std::string_view op, const nlohmann::json& args, const SigninFakes& fakes) {
  using Answer = ControlResult;
  using nlohmann::json;
  if (op == "opener.list") return Answer(json(fakes.urls.opened));
  if (op == "keychain.get") {
    // The same service and account as in keychain.set, so both ops address one entry; no token
    // answers null, not an error.
    auto token = fakes.keychain.peek(kKeychainService, kRefreshTokenAccount);
    return Answer(token ? json(*token) : json(nullptr));
  }
  if (op == "keychain.set") {
    auto token = json_fields::text_field(args, "token");
    // An empty text is refused like a missing one.
    if (!token || token->empty()) return Answer(std::unexpected(std::string("keychain.set needs args.token, a text")));
    auto written = fakes.keychain.write_password(kKeychainService, kRefreshTokenAccount, *token);
    if (!written) return Answer(std::unexpected(written.error().message));
    return Answer(json(nullptr));
  }
  if (op == "window.focus") {
    auto label = json_fields::text_field(args, "label");
    const json* focused = json_fields::find(args, "focused");
    // The pointer is tested before it is dereferenced, and the type before get<bool>().
    if (!label || !focused || !focused->is_boolean()) {
      return Answer(std::unexpected(std::string("window.focus needs args.label and args.focused, a boolean")));
    }
    // A refusal by the fake becomes the op's error text.
    if (auto changed = fakes.windows.set_focused(*label, focused->get<bool>()); !changed) {
      return Answer(std::unexpected(changed.error().display()));
    }
    return Answer(json(nullptr));
  }
  return std::nullopt;
}

}  // namespace zendaro::testhost
