#include "commands/session_commands.hpp"

#include <array>
#include <cstdint>
#include <memory>

#include "lib/app_context.hpp"
#include "services/keychain.hpp"
#include "util/task_pool.hpp"

namespace zendaro {

namespace {

// Unicode White_Space, not only ASCII: a token pasted with a no-break space around it must not
// be stored with it.
bool is_white_space(char32_t c) {
  static constexpr std::array<char32_t, 25> kSpaces = {
      0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
      0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
      0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t s : kSpaces)
    if (s == c) return true;
  return false;
}

// The code point starting at text[i] and its length in bytes; a malformed byte counts as one
// non-space character so that trimming never cuts inside it.
std::pair<char32_t, size_t> decode_at(std::string_view text, size_t i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  size_t length = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || i + length > text.size()) return {0xFFFD, 1};
  if (length == 1) return {b0, 1};
  char32_t c = b0 & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
    c = (c << 6) | (b & 0x3F);
  }
  return {c, length};
}

std::string trim_white_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    auto [c, n] = decode_at(text, begin);
    if (!is_white_space(c)) break;
    begin += n;
  }
  size_t end = begin;
  size_t kept_end = begin;
  while (end < text.size()) {
    auto [c, n] = decode_at(text, end);
    end += n;
    if (!is_white_space(c)) kept_end = end;
  }
  return std::string(text.substr(begin, kept_end - begin));
}

std::shared_ptr<SessionKeychain> keychain_of(CommandContext& context) {
  return context.app ? context.app->state<SessionKeychain>() : nullptr;
}

// Runs one keychain operation on the blocking pool; a job that dies answers "{label} task failed".
template <class T, class F>
std::expected<T, std::string> on_blocking_pool(CommandContext& context, std::string_view label, F&& fn) {
  auto job = run_blocking(context.app->pools().blocking, label, std::forward<F>(fn));
  if (!job) return std::unexpected(job.error());
  return std::move(*job);
}

}  // namespace

Outcome session_store(CommandContext& context, const std::string& refresh_token) {
  std::string token = trim_white_space(refresh_token);
  if (token.empty()) return std::unexpected(std::string(kRefreshTokenRequired));
  auto keychain = keychain_of(context);
  if (!keychain) return std::unexpected(std::string(kNoKeychain));
  auto stored = on_blocking_pool<void>(context, kKeychainStoreLabel, [keychain, token = std::move(token)] {
    return keychain->store_refresh_token(token);
  });
  if (!stored) return std::unexpected(std::move(stored.error()));
  return answer_null();
}

Outcome session_load(CommandContext& context) {
  auto keychain = keychain_of(context);
  if (!keychain) return std::unexpected(std::string(kNoKeychain));
  auto loaded = on_blocking_pool<std::optional<std::string>>(context, kKeychainLoadLabel,
                                                              [keychain] { return keychain->load_refresh_token(); });
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  if (!*loaded) return answer_null();
  return nlohmann::ordered_json(std::move(**loaded));
}

Outcome session_clear(CommandContext& context) {
  auto keychain = keychain_of(context);
  if (!keychain) return std::unexpected(std::string(kNoKeychain));
  auto cleared = on_blocking_pool<void>(context, kKeychainClearLabel, [keychain] { return keychain->clear_refresh_token(); });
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
