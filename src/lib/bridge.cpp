#include "lib/bridge.hpp"

#include "lib/app_context.hpp"
#include "util/json_fields.hpp"
#include "util/log.hpp"

namespace zendaro {

namespace {
using nlohmann::json;
using nlohmann::ordered_json;

std::string text_field(const json& message, const char* key) {
  return json_fields::text_field(message, key).value_or(std::string());
}
}  // namespace

Bridge::Bridge(AppContext& app) : app_(app) {}

std::string Bridge::reply_text(std::int64_t id, const std::expected<ordered_json, std::string>& outcome) {
  ordered_json reply = {{"kind", "reply"}, {"id", id}, {"ok", outcome.has_value()}};
  if (outcome) {
    reply["value"] = *outcome;
  } else {
    reply["error"] = outcome.error();
  }
  // Replace, not throw, on invalid UTF-8 from a command's data.
  return reply.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string Bridge::event_text(const std::string& event, const ordered_json& payload) {
  return ordered_json{{"kind", "event"}, {"event", event}, {"payload", payload}}.dump(
      -1, ' ', false, ordered_json::error_handler_t::replace);
}

void Bridge::open_window(const std::string& label, Send send) {
  app_.events().attach_window(label, [send = std::move(send)](const std::string& event, const ordered_json& payload) {
    send(event_text(event, payload));
  });
}

void Bridge::close_window(const std::string& label) { app_.events().detach_window(label); }

void Bridge::handle(const std::string& label, std::string_view text, const Send& send) {
  json message = json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
    log::error("[COMMAND] dropped a malformed bridge message from {}", label);
    return;
  }
  const std::string kind = text_field(message, "kind");
  if (kind == "invoke") {
    const std::int64_t id = json_fields::integer_field(message, "id").value_or(0);
    const std::string cmd = text_field(message, "cmd");
    static const json kNoArgs = json::object();
    auto args_it = message.find("args");
    const json& args = args_it != message.end() ? *args_it : kNoArgs;
    app_.registry().dispatch(cmd, args, CommandContext{label, &app_},
                             [send, id](Outcome outcome) { send(reply_text(id, outcome)); });
  } else if (kind == "emit") {
    const std::optional<std::string> target = json_fields::text_field(message, "target");
    auto payload_it = message.find("payload");
    app_.events().emit(text_field(message, "event"),
                       payload_it != message.end() ? ordered_json(*payload_it) : ordered_json(), target);
  } else if (kind == "listen") {
    app_.events().listen(label, text_field(message, "event"));
  } else if (kind == "unlisten") {
    app_.events().unlisten(label, text_field(message, "event"));
  } else if (kind == "shell") {
    const std::int64_t id = json_fields::integer_field(message, "id").value_or(0);
    const std::string op = text_field(message, "op");
    auto reply = [send, id](std::expected<ordered_json, std::string> outcome) { send(reply_text(id, outcome)); };
    if (!shell_) {
      reply(std::unexpected("Shell operation " + op + " is not available"));
      return;
    }
    shell_(label, op, message, std::move(reply));
  } else {
    log::error("[COMMAND] unknown bridge message kind '{}' from {}", kind, label);
  }
}

}  // namespace zendaro
