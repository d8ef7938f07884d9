/*
 * Carries JSON text between a page and the native side. handle() parses a message within the size
 * and depth limits, then branches on its "kind": commands go to the registry, emits and listens to
 * the event bus, and shell operations to the installed handler. Answers travel back through the
 * send function as reply texts carrying the request's id, while open_window() feeds bus events
 * into the same kind of function. Refused messages are answered when an integer id could be
 * recovered, and malformed ones are only logged.
 */
#include "lib/bridge.hpp"

#include <fmt/format.h>

#include <set>

#include "lib/app_context.hpp"
#include "util/json_fields.hpp"
#include "util/log.hpp"

namespace zendaro {

namespace {
using nlohmann::json;
using nlohmann::ordered_json;

// A field that yields no text becomes an empty string, so a message without a "kind" ends in the
// unknown-kind branch of handle().
std::string text_field(const json& message, const char* key) {
  return json_fields::text_field(message, key).value_or(std::string());
}

// Reads a top-level scalar "id" without building the message, stopping once it is found.
class IdScanner final : public nlohmann::json_sax<json> {
 public:
  // Stays null until a top-level scalar "id" is met, and null is what handle() takes as nothing to
  // answer.
  json id;

  bool null() override { return value(json(nullptr)); }
  bool boolean(bool v) override { return value(json(v)); }
  bool number_integer(number_integer_t v) override { return value(json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return value(json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return value(json(v)); }
  bool string(string_t& v) override { return value(json(v)); }
  bool binary(binary_t&) override { return value(json(nullptr)); }
  bool start_object(std::size_t) override { return open(); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    // Depth 1 is the inside of the message object, so an "id" within "args", at depth 2, does not
    // match.
    is_id_ = depth_ == 1 && k == "id";
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool value(json v) {
    if (is_id_ && depth_ == 1) {
      id = std::move(v);
      // Returning false ends the parse, so the rest of an oversized text is not read once the id
      // is known.
      return false;
    }
    return true;
  }
  bool open() {
    // A container as the id is left unread: only a scalar id is answered.
    if (depth_ == 1 && is_id_) return false;
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
  int depth_ = 0;
  bool is_id_ = false;
};

// One open object or array of the message being parsed.
struct OpenContainer {
  bool object = false;
  std::set<std::string, std::less<>> keys;
  std::string last_key;
};

}  // namespace

// Names the argument a repeated key spoils. With path {"args", "task"} and key "title" it is
// "task"; with path {"args"} and key "task" the key itself is the argument; with an empty path, as
// for a doubled "cmd", it is the key too.
std::string RepeatedKey::argument() const {
  if (!path.empty() && path.front() == "args") return path.size() > 1 ? path[1] : key;
  return key;
}

std::string repeated_key_text(std::string_view key) { return fmt::format("duplicate field `{}`", key); }

std::string no_window_text(std::string_view label) { return fmt::format("No window labelled {}", label); }

BridgeMessage parse_bridge_message(std::string_view text, std::size_t max_bytes) {
  BridgeMessage parsed;
  if (text.size() > max_bytes) {
    parsed.refused = std::string(kBridgeMessageTooLarge);
    parsed.value = json(json::value_t::discarded);
    IdScanner scanner;
    // The last argument lifts the demand that the input end after the first value; the scanner
    // cares only for the id.
    json::sax_parse(text, &scanner, json::input_format_t::json, false);
    parsed.id = std::move(scanner.id);
    return parsed;
  }
  // The callback's depth counts the containers around the one starting: 0 for the message.
  bool too_deep = false;
  std::vector<OpenContainer> open;
  const json::parser_callback_t limit = [&too_deep, &open, &parsed](int depth, json::parse_event_t event, json& value) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        // 64 nested containers have depths 0 to 63 and pass; the 65th arrives with depth 64 and is
        // refused. Returning false keeps its contents out of the tree.
        if (depth >= kMaxBridgeDepth) {
          too_deep = true;
          return false;
        }
        open.push_back({event == json::parse_event_t::object_start, {}, {}});
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        if (!open.empty()) open.pop_back();
        break;
      case json::parse_event_t::key:
        if (!open.empty() && open.back().object) {
          std::string key = value.get<std::string>();
          if (!parsed.repeated && open.back().keys.contains(key)) {
            // The path takes the current key of each enclosing object and skips arrays, which have
            // no keys. For {"args":{"items":[{"a":1,"a":2}]}} the key is "a" and the path is
            // "args", "items", so argument() gives "items".
            RepeatedKey repeated{key, {}};
            for (std::size_t i = 0; i + 1 < open.size(); ++i) {
              if (open[i].object) repeated.path.push_back(open[i].last_key);
            }
            parsed.repeated = std::move(repeated);
          }
          // The set takes a copy first, because the next line moves the key away.
          open.back().keys.insert(key);
          open.back().last_key = std::move(key);
        }
        break;
      default: break;
    }
    return true;
  };
  // With exceptions turned off, malformed text comes back as a discarded value, which handle()
  // checks for.
  parsed.value = json::parse(text, limit, false);
  if (too_deep) {
    parsed.refused = std::string(kBridgeMessageTooDeep);
    // The deep part was never built; a scalar id beside it is still there (a container id may
    // have lost its inner part, so it is not answered).
    if (parsed.value.is_object()) {
      if (auto it = parsed.value.find("id"); it != parsed.value.end() && it->is_primitive()) parsed.id = *it;
    }
    // Replaced only after the id has been copied out; the partly built tree must not pass for a
    // whole message.
    parsed.value = json(json::value_t::discarded);
  }
  return parsed;
}

Bridge::Bridge(AppContext& app, std::size_t max_message_bytes) : app_(app), max_message_bytes_(max_message_bytes) {}

// Both outcomes share one head: id 7 with value [1,2] gives
// {"kind":"reply","id":7,"ok":true,"value":[1,2]}, and a failure has "ok":false and an "error"
// text instead of the value.
std::string Bridge::reply_text(std::int64_t id, const std::expected<ordered_json, std::string>& outcome) {
  // Replace, not throw, on invalid UTF-8 from a command's data.
  if (!outcome) {
    const ordered_json reply = {{"kind", "reply"}, {"id", id}, {"ok", false}, {"error", outcome.error()}};
    return reply.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  }
  // The value is written after the reply's head, not copied into a reply object first: for a
  // large answer (a year of tasks) that copy and its teardown cost as much as the writing.
  std::string text = R"({"kind":"reply","id":)" + std::to_string(id) + R"(,"ok":true,"value":)";
  text += outcome->dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  text += '}';
  return text;
}

std::string Bridge::event_text(const std::string& event, const ordered_json& payload) {
  return ordered_json{{"kind", "event"}, {"event", event}, {"payload", payload}}.dump(
      -1, ' ', false, ordered_json::error_handler_t::replace);
}

void Bridge::open_window(const std::string& label, Send send) {
  // The sink keeps its own send function for as long as the window stays attached; the bus calls
  // it on the main thread.
  app_.events().attach_window(label, [send = std::move(send)](const std::string& event, const ordered_json& payload) {
    send(event_text(event, payload));
  });
}

void Bridge::close_window(const std::string& label) { app_.events().detach_window(label); }

void Bridge::handle(const std::string& label, std::string_view text, const Send& send) {
  BridgeMessage parsed = parse_bridge_message(text, max_message_bytes_);
  if (parsed.refused) {
    log::error("[COMMAND] refused a bridge message from {}: {}", label, *parsed.refused);
    // An id such as "7", a string, is not an integer, so that refusal shows only in the log.
    if (parsed.id.is_number_integer()) send(reply_text(parsed.id.get<std::int64_t>(), std::unexpected(*parsed.refused)));
    return;
  }
  json message = std::move(parsed.value);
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
    // Refers into the local message or to the static empty object, which is why kNoArgs must not
    // be a temporary. Anything that needs the message's arguments after this call needs its own
    // copy.
    const json& args = args_it != message.end() ? *args_it : kNoArgs;
    // Holds copies of send and id, since the outcome may arrive after handle() has returned.
    Resolver resolve = [send, id](Outcome outcome) { send(reply_text(id, outcome)); };
    // Refused before dispatch, so the command does not run: {"task":1,"task":2} under "args" is
    // answered with "duplicate field `task`".
    if (parsed.repeated) {
      app_.registry().refuse(cmd, parsed.repeated->argument(), repeated_key_text(parsed.repeated->key),
                             std::move(resolve));
      return;
    }
    app_.registry().dispatch(cmd, args, CommandContext{label, &app_}, std::move(resolve));
  } else if (kind == "emit") {
    // Without a target the emit goes to every window listening to the name; a missing payload is
    // sent as null.
    const std::optional<std::string> target = json_fields::text_field(message, "target");
    auto payload_it = message.find("payload");
    const bool reached = app_.events().emit(text_field(message, "event"),
                                            payload_it != message.end() ? ordered_json(*payload_it) : ordered_json(),
                                            target);
    // Only an emit that carries an id is answered: the page waits on it to learn at once that
    // the window it wrote to is gone, instead of waiting out its own timeout.
    if (auto id = json_fields::integer_field(message, "id")) {
      if (target && !reached) {
        send(reply_text(*id, std::unexpected(no_window_text(*target))));
      } else {
        // A null value says only that the target was attached, or that none was named, not that a
        // page has handled the event.
        send(reply_text(*id, ordered_json(nullptr)));
      }
    }
  } else if (kind == "listen") {
    app_.events().listen(label, text_field(message, "event"));
  } else if (kind == "unlisten") {
    app_.events().unlisten(label, text_field(message, "event"));
  } else if (kind == "shell") {
    const std::int64_t id = json_fields::integer_field(message, "id").value_or(0);
    const std::string op = text_field(message, "op");
    auto reply = [send, id](std::expected<ordered_json, std::string> outcome) { send(reply_text(id, outcome)); };
    // Until set_shell_handler() has supplied a handler, shell requests get an error at once, so
    // the page is not left waiting.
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
