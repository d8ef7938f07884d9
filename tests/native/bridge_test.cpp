/*
 * Checks how the bridge treats messages that nest too deeply or run too long, and how it writes
 * replies. Generated texts sit just inside or past a limit, and tables pair them with the expected
 * reply, log line, events or parse result. One test sends them through a Bridge with a registered
 * command and a listening window, and follows each with a plain request; the others call
 * parse_bridge_message and Bridge::reply_text directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/app_context.hpp"
#include "lib/bridge.hpp"
#include "util/clock.hpp"
#include "util/log.hpp"

using namespace zendaro;
using nlohmann::json;

namespace {

// n arrays around a 1: "[[1]]" for 2.
std::string nested_arrays(int n) { return std::string(n, '[') + "1" + std::string(n, ']'); }
// n objects around a 1: {"a":{"a":1}} for 2.
std::string nested_objects(int n) {
  std::string text;
  // One more object opens under "a" on each turn, and the closing braces come in one go, so even
  // 100,000 levels are built without recursion.
  for (int i = 0; i < n; ++i) text += R"({"a":)";
  return text + "1" + std::string(n, '}');
}

// The message object is level 1 and "args" level 2, so args holding n containers nests 2 + n.
std::string invoke_with(int id, const std::string& inner) {
  return R"({"kind":"invoke","id":)" + std::to_string(id) + R"(,"cmd":"append_widget_log","args":{"a":)" + inner + "}}";
}

std::size_t lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

const std::string kTooDeep(kBridgeMessageTooDeep);
const std::string kTooLarge(kBridgeMessageTooLarge);

// The size checks run against this cap: above the deep inputs, and small enough that texts
// around it parse at once under the sanitizers. The real cap is checked once at its edge.
constexpr std::size_t kTestCap = std::size_t{1} << 20;

// total bytes: before, then spaces, then after (a message as large as it needs to be, cheap to
// scan past).
std::string padded(std::size_t total, const std::string& before, const std::string& after) {
  std::string text;
  text.reserve(total);
  text += before;
  // total must be at least the length of both ends, or the unsigned subtraction wraps round. With
  // total 10, a 7-byte before and a 1-byte after leave 2 spaces.
  text.append(total - before.size() - after.size(), ' ');
  text += after;
  return text;
}

}  // namespace

TEST(BridgeLimitsTest, HostileMessagesAreRefusedAndTheNextRequestIsServed) {
  ManualExecutor main;
  ManualClock clock;
  AppContext app(main, clock, 1, 1);
  // The command ignores its arguments and gives a fixed value, so "served" in a reply shows that
  // the message reached it, whatever args held.
  ASSERT_TRUE(app.registry().add("append_widget_log", [](ArgReader&) -> CommandBody {
    return [](CommandContext&) -> Outcome { return json("served"); };
  }));
  Bridge bridge(app, kTestCap);
  std::vector<std::string> events;
  bridge.open_window("main", [&](std::string t) { events.push_back(std::move(t)); });
  // "main" listens while the cases are sent as "mini", so delivered events land in their own
  // vector, apart from the replies.
  bridge.handle("main", R"({"kind":"listen","event":"deep"})", [](std::string) {});
  std::vector<std::string> sent;
  const auto send = [&](std::string t) { sent.push_back(std::move(t)); };

  const std::string big_head = R"({"kind":"invoke","id":21,"cmd":"append_widget_log","args":{"a":")";
  const std::string big_tail = R"("}})";
  const std::string late_id_head = R"({"kind":"invoke","cmd":"append_widget_log","args":{"a":")";
  const std::string late_id_tail = R"("},"id":22})";
  // The cap's text in a string of the message, less the message around it.
  const auto filler = [](std::size_t total, const std::string& before, const std::string& after) {
    return before + std::string(total - before.size() - after.size(), 'x') + after;
  };

  // The deepest accepted nesting is 64 containers: for args the message, args and 62 more, for an
  // emit payload the message and 63 more. A refused message is still answered when its id can be
  // read, even from behind the deep part; without an id, or with a deep array as the id, nothing
  // is sent back.
  struct Case {
    const char* name;
    std::string text;
    std::optional<json> reply;  // none: no reply at all
    bool refused;               // one log line
    int events = 0;             // "deep" events delivered
  } cases[] = {
      {"args at the limit", invoke_with(1, nested_arrays(62)),
       json{{"kind", "reply"}, {"id", 1}, {"ok", true}, {"value", "served"}}, false},
      {"args objects at the limit", invoke_with(2, nested_objects(62)),
       json{{"kind", "reply"}, {"id", 2}, {"ok", true}, {"value", "served"}}, false},
      {"args one past", invoke_with(3, nested_arrays(63)),
       json{{"kind", "reply"}, {"id", 3}, {"ok", false}, {"error", kTooDeep}}, true},
      {"args objects one past", invoke_with(4, nested_objects(63)),
       json{{"kind", "reply"}, {"id", 4}, {"ok", false}, {"error", kTooDeep}}, true},
      {"args 100,000 deep", invoke_with(5, nested_arrays(100000)),
       json{{"kind", "reply"}, {"id", 5}, {"ok", false}, {"error", kTooDeep}}, true},
      {"id after the deep part", R"({"kind":"invoke","cmd":"append_widget_log","args":)" + nested_objects(200) + R"(,"id":6})",
       json{{"kind", "reply"}, {"id", 6}, {"ok", false}, {"error", kTooDeep}}, true},
      {"shell one past", R"({"kind":"shell","id":7,"op":"window.show","label":)" + nested_arrays(64) + "}",
       json{{"kind", "reply"}, {"id", 7}, {"ok", false}, {"error", kTooDeep}}, true},
      {"emit payload at the limit", R"({"kind":"emit","event":"deep","payload":)" + nested_arrays(63) + "}",
       std::nullopt, false, 1},
      {"emit payload one past", R"({"kind":"emit","event":"deep","payload":)" + nested_arrays(64) + "}",
       std::nullopt, true},
      {"emit payload 100,000 deep", R"({"kind":"emit","event":"deep","payload":)" + nested_objects(100000) + "}",
       std::nullopt, true},
      {"bare deep array", nested_arrays(100000), std::nullopt, true},
      {"deep id", R"({"kind":"invoke","id":)" + nested_arrays(70) + R"(,"cmd":"append_widget_log"})", std::nullopt, true},
      {"exactly the cap", filler(kTestCap, big_head, big_tail),
       json{{"kind", "reply"}, {"id", 21}, {"ok", true}, {"value", "served"}}, false},
      {"one byte past the cap", filler(kTestCap + 1, big_head, big_tail),
       json{{"kind", "reply"}, {"id", 21}, {"ok", false}, {"error", kTooLarge}}, true},
      {"past the cap, id at the end", filler(kTestCap + 1, late_id_head, late_id_tail),
       json{{"kind", "reply"}, {"id", 22}, {"ok", false}, {"error", kTooLarge}}, true},
      {"past the cap, no id", filler(kTestCap + 1, R"({"kind":"emit","event":"deep","payload":")", R"("})"),
       std::nullopt, true},
  };
  for (const auto& c : cases) {
    sent.clear();
    events.clear();
    // A fresh capture per case keeps the log lines of earlier cases out of the count.
    log::Capture captured;
    bridge.handle("mini", c.text, send);
    // Runs the work waiting on the manual executor, so it has to come before replies and events
    // are counted.
    main.drain();
    if (c.reply) {
      ASSERT_EQ(sent.size(), 1u) << c.name;
      // Parsed objects are compared, so the order of keys in the reply text does not matter here.
      EXPECT_EQ(json::parse(sent[0]), *c.reply) << c.name;
    } else {
      EXPECT_TRUE(sent.empty()) << c.name;
    }
    EXPECT_EQ(events.size(), static_cast<std::size_t>(c.events)) << c.name;
    if (c.refused) {
      EXPECT_EQ(lines(captured.err()), 1u) << c.name << ": " << captured.err();
      EXPECT_TRUE(captured.contains("refused a bridge message from mini")) << c.name;
    } else {
      EXPECT_EQ(captured.err(), "") << c.name;
    }

    // The bridge keeps serving.
    sent.clear();
    // This goes through the same bridge and window as the case, so state left behind by a refusal
    // would show up as a missing or different reply.
    bridge.handle("mini", R"({"kind":"invoke","id":99,"cmd":"append_widget_log","args":{}})", send);
    main.drain();
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_EQ(json::parse(sent[0]).at("value"), "served") << c.name;
  }
}

// In the "plain" case the message is accepted, so its "c1" stays in value and the id field is
// null. For refused messages text and numbers are kept, 3.5 with its fraction, but an object is
// not taken as an id, nor is an "id" key inside args.
TEST(BridgeLimitsTest, ParseKeepsAReadableIdForControlReplies) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> refused;
    json id;
  } cases[] = {
      {"plain", R"({"id":"c1","op":"windows.dump"})", std::nullopt, nullptr},
      {"deep args, text id", R"({"id":"c2","op":"events.emit","args":)" + nested_objects(64) + "}", kTooDeep, "c2"},
      {"deep id", R"({"op":"events.emit","id":)" + nested_objects(100000) + "}", kTooDeep, nullptr},
      {"object id at the limit", R"({"id":)" + nested_objects(63) + "}", std::nullopt, nullptr},
      {"large, id first", R"({"id":3.5,"op":")" + std::string(kTestCap, 'x') + R"("})", kTooLarge, 3.5},
      {"large, object id", R"({"id":{"n":1},"op":")" + std::string(kTestCap, 'x') + R"("})", kTooLarge, nullptr},
      {"large, nested id key", R"({"args":{"id":1},"op":")" + std::string(kTestCap, 'x') + R"("})", kTooLarge,
       nullptr},
  };
  for (const auto& c : cases) {
    const BridgeMessage parsed = parse_bridge_message(c.text, kTestCap);
    EXPECT_EQ(parsed.refused, c.refused) << c.name;
    EXPECT_EQ(parsed.id, c.id) << c.name;
    // A refused message must leave a discarded value, and an accepted one a usable value.
    EXPECT_EQ(parsed.value.is_discarded(), c.refused.has_value()) << c.name;
  }
}

TEST(BridgeLimitsTest, TheRealCapIsThirtyTwoMebibytes) {
  // Spaces between the message's tokens: as large as the cap, and quick to scan.
  const std::string head = R"({"kind":"invoke","id":5,"op":"x")";
  // The two texts differ by one byte in length: the first is parsed and its id read from value,
  // the second is refused and its id comes from the id field.
  const BridgeMessage at_cap = parse_bridge_message(padded(kMaxBridgeMessageBytes, head, "}"));
  EXPECT_FALSE(at_cap.refused);
  EXPECT_EQ(at_cap.value.at("id"), 5);
  const BridgeMessage past = parse_bridge_message(padded(kMaxBridgeMessageBytes + 1, R"({"id":6)", "}"));
  EXPECT_EQ(past.refused, kTooLarge);
  EXPECT_EQ(past.id, 6);
}

// reply_text has to match, byte for byte, what the library writes for the same object.
// ordered_json keeps insertion order, so the expected keys run kind, id, ok, then value or error.
TEST(BridgeReplyTest, ReplyTextIsTheReplyObjectWrittenInKeyOrder) {
  using nlohmann::ordered_json;
  // 0xC3 opens a two-byte UTF-8 sequence, and no second byte follows.
  const std::string bad_utf8 = std::string("caf") + static_cast<char>(0xC3);
  struct Case {
    const char* name;
    std::int64_t id;
    Outcome outcome;
  } cases[] = {
      {"rows", 7, ordered_json::array({ordered_json{{"id", "a"}, {"title", "Write \"it\"\n"}, {"done_at", nullptr}},
                                       ordered_json{{"id", "b"}, {"position", -3}, {"title", "Zürich"}}})},
      {"scalar", -1, ordered_json(true)},
      {"null", 0, ordered_json(nullptr)},
      {"invalid UTF-8 in a value", 42, ordered_json{{"title", bad_utf8}}},
      {"an error", 9, std::unexpected(std::string("Task not found."))},
  };
  for (const auto& c : cases) {
    ordered_json reply = {{"kind", "reply"}, {"id", c.id}, {"ok", c.outcome.has_value()}};
    if (c.outcome) {
      reply["value"] = *c.outcome;
    } else {
      reply["error"] = c.outcome.error();
    }
    // The default error handler would throw on the lone byte, while replace writes U+FFFD for it.
    // The false leaves "Zürich" as UTF-8 instead of escaping it.
    EXPECT_EQ(Bridge::reply_text(c.id, c.outcome), reply.dump(-1, ' ', false, ordered_json::error_handler_t::replace))
        << c.name;
  }
}
