#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/page_channel.hpp"

namespace zendaro {

class AppContext;

// The top-level message is level 1; nothing the app sends comes near this.
inline constexpr int kMaxBridgeDepth = 64;
// Above the largest real message, an export's contents; a bigger one would stall every page
// while it is parsed on the main loop.
inline constexpr std::size_t kMaxBridgeMessageBytes = std::size_t{32} << 20;
inline constexpr std::string_view kBridgeMessageTooDeep = "Bridge messages must not nest deeper than 64 levels";
inline constexpr std::string_view kBridgeMessageTooLarge = "Bridge messages must not be larger than 32 MiB";

// A key that appears twice in one object of a message: the parsed value keeps only the last,
// so a command would run on a value the page never meant alone.
struct RepeatedKey {
  std::string key;
  // The keys of the objects around it, outermost first ("args", then the argument's name, ...).
  std::vector<std::string> path;
  // The command argument it belongs to: the first key under "args", else the key itself.
  std::string argument() const;
};
std::string repeated_key_text(std::string_view key);
// The answer to an emit with an id whose target window is not there.
std::string no_window_text(std::string_view label);

// A message text parsed within the bridge's limits. A refused message is never built, so
// nothing later copies, converts or frees a deep tree recursively.
struct BridgeMessage {
  nlohmann::json value;                // discarded when malformed or refused
  std::optional<std::string> refused;  // the limit's text
  nlohmann::json id;                   // a refused message's top-level "id" when it could be read
  std::optional<RepeatedKey> repeated; // the first repeated key, in any object
};
// max_bytes is the size cap; tests pass a smaller one so their inputs around it stay small.
BridgeMessage parse_bridge_message(std::string_view text, std::size_t max_bytes = kMaxBridgeMessageBytes);

// The page side of a window's transport. Both transports (the WebKit message handler and the
// test host's WebSocket) hand every message text to handle() with the label they know the
// window by, and send back whatever text the bridge gives them, in any thread's order.
class Bridge final : public platform::PageChannel {
 public:
  // Shell ops (window operations, dialogs, URL opener, ...) stay out of the command registry.
  // The handler answers through reply exactly once, with a value or an error text.
  using ShellHandler =
      std::function<void(const std::string& label, const std::string& op, const nlohmann::json& message,
                         std::function<void(std::expected<nlohmann::ordered_json, std::string>)> reply)>;

  // max_message_bytes: as parse_bridge_message's max_bytes.
  explicit Bridge(AppContext& app, std::size_t max_message_bytes = kMaxBridgeMessageBytes);

  void set_shell_handler(ShellHandler handler) { shell_ = std::move(handler); }

  // Attaches the window to the event bus; events it listens to arrive through send.
  void open_window(const std::string& label, Send send) override;
  void close_window(const std::string& label) override;
  void handle(const std::string& label, std::string_view text, const Send& send) override;

  static std::string reply_text(std::int64_t id, const std::expected<nlohmann::ordered_json, std::string>& outcome);
  static std::string event_text(const std::string& event, const nlohmann::ordered_json& payload);

 private:
  AppContext& app_;
  std::size_t max_message_bytes_;
  ShellHandler shell_;
};

}  // namespace zendaro
