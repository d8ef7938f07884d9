/*
 * Checks how commands are registered, looked up, given their arguments and answered. A fixture
 * registers a handful of commands with small stand-alone bodies, and a helper invokes one and
 * blocks until its answer arrives, so sync and async commands are tested alike. Further tests
 * cover which thread a body runs on, how a lost background job is turned into an error text, and
 * whether the command catalogue agrees with what is registered.
 */
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "commands/register_all.hpp"
#include "registry/registry.hpp"
#include "util/task_pool.hpp"

using namespace zendaro;
using nlohmann::json;

namespace {

// Calls the registry and waits for the one answer (sync or async).
struct Call {
  // False when the registry did not know the name; `outcome` and `answers` then keep their
  // defaults and mean nothing.
  bool registered = false;
  int answers = 0;
  Outcome outcome;
};

// The counter is shared with the callback so that a repeated answer can still be counted after
// this function has returned. Only the first answer touches the promise, which is a local here and
// would throw if set twice. The count is raised before the promise is set, so it is at least 1
// once the future is ready.
Call call(const Registry& registry, std::string_view name, const json& args) {
  std::promise<Outcome> promise;
  auto future = promise.get_future();
  auto count = std::make_shared<std::atomic<int>>(0);
  Call result;
  result.registered = registry.invoke(name, args, CommandContext{"main", nullptr}, [&promise, count](Outcome o) {
    if (count->fetch_add(1) == 0) promise.set_value(std::move(o));
  });
  // Waiting is limited to accepted calls, because without an answer the future would block
  // forever.
  if (result.registered) {
    result.outcome = future.get();
    result.answers = count->load();
  }
  return result;
}

class RegistryTest : public ::testing::Test {
 protected:
  RegistryTest() : pool("async", 2), registry(pool) {
    // get_user (async, required text), get_profile_storage_dir (sync, optional text),
    // cleanup_retention_local (sync, optional text + required int), set_global_shortcut_enabled
    // (sync, required bool), unlink_auth_user (sync, answers nothing).
    EXPECT_TRUE(registry.add("get_user", [this](ArgReader& r) -> CommandBody {
      auto id = r.text("id");
      return [this, id](CommandContext&) -> Outcome {
        // Counts runs of this body only, which lets a test prove that refused arguments never
        // reach it.
        ++bodies_run;
        return json{{"id", id}, {"display_name", "Ada"}};
      };
    }));
    EXPECT_TRUE(registry.add("get_profile_storage_dir", [](ArgReader& r) -> CommandBody {
      auto kind = r.opt_text("kind");
      // The marker text makes an absent argument visible in the answer, where a null or empty text
      // would be ambiguous.
      return [kind](CommandContext&) -> Outcome { return json(kind ? *kind : std::string("<none>")); };
    }));
    EXPECT_TRUE(registry.add("cleanup_retention_local", [](ArgReader& r) -> CommandBody {
      // The reading order shows in the errors: when both arguments are wrong, the one read first,
      // `userId`, is reported.
      auto user = r.opt_text("userId");
      auto days = r.int64("retentionDays");
      return [user, days](CommandContext&) -> Outcome {
        return json{{"user", user ? json(*user) : json(nullptr)}, {"days", days}};
      };
    }));
    EXPECT_TRUE(registry.add("set_global_shortcut_enabled", [](ArgReader& r) -> CommandBody {
      auto enabled = r.boolean("enabled");
      return [enabled](CommandContext&) -> Outcome { return json{{"enabled", enabled}}; };
    }));
    EXPECT_TRUE(registry.add("unlink_auth_user", no_args([](CommandContext&) { return answer_null(); })));
    // Throws on purpose, to test how an exception inside an async body is answered.
    EXPECT_TRUE(registry.add("session_load", no_args([](CommandContext&) -> Outcome {
      throw std::runtime_error("keychain worker vanished");
    })));
  }

  // Declared before the registry, which is built from it. Members are constructed in this order
  // and destroyed in reverse, so the pool outlives the registry.
  TaskPool pool;
  Registry registry;
  std::atomic<int> bodies_run{0};
};

}  // namespace

// Case, surrounding spaces and near misses all count, as nothing is trimmed or folded. The 7-byte
// and 31-byte names fall just outside the 8 to 30 bytes that catalogued names have.
TEST_F(RegistryTest, MatchesNamesExactly) {
  struct Case {
    const char* name;
    bool registered;
  } cases[] = {
      {"get_user", true},
      {"Get_user", false},
      {"GET_USER", false},
      {"get_user ", false},
      {" get_user", false},
      {"get_use", false},           // 7 bytes: refused before any comparison
      {"", false},
      {"get_users", false},
      {"delete_user", false},       // catalogued but not registered here
      {"a_name_that_is_31_bytes_long__x", false},
  };
  for (const auto& c : cases) {
    Call result = call(registry, c.name, json{{"id", "u1"}});
    EXPECT_EQ(result.registered, c.registered) << c.name;
  }
  EXPECT_EQ(command_not_found_text("Get_user"), "Command Get_user not found");
}

TEST_F(RegistryTest, DispatchAnswersNotFoundWithTheNameAsSent) {
  std::optional<Outcome> got;
  // The result is checked right after the call with no waiting, so the not-found answer has to
  // arrive before dispatch returns.
  registry.dispatch("Get_user", json::object(), {}, [&](Outcome o) { got = std::move(o); });
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->error(), "Command Get_user not found");
}

// Arguments of JSON null behave like an empty object, giving a missing key, whereas a null value
// under a required key is a type error. The messages call 1.5 a number where an integer was
// wanted.
TEST_F(RegistryTest, ArgumentErrorsRefuseTheCallBeforeTheBodyRuns) {
  struct Case {
    const char* name;
    json args;
    std::string error;
  } cases[] = {
      {"get_user", json::object(),
       "invalid args `id` for command `get_user`: command get_user missing required key id"},
      {"get_user", nullptr, "invalid args `id` for command `get_user`: command get_user missing required key id"},
      {"get_user", json{{"id", 7}}, "invalid args `id` for command `get_user`: type must be string, but is number"},
      {"get_user", json{{"id", nullptr}}, "invalid args `id` for command `get_user`: type must be string, but is null"},
      {"cleanup_retention_local", json{{"retentionDays", "30"}},
       "invalid args `retentionDays` for command `cleanup_retention_local`: type must be integer, but is string"},
      {"cleanup_retention_local", json{{"retentionDays", 1.5}},
       "invalid args `retentionDays` for command `cleanup_retention_local`: type must be integer, but is number"},
      {"cleanup_retention_local", json{{"userId", 3}, {"retentionDays", "x"}},
       "invalid args `userId` for command `cleanup_retention_local`: type must be string, but is number"},
      {"set_global_shortcut_enabled", json{{"enabled", "true"}},
       "invalid args `enabled` for command `set_global_shortcut_enabled`: type must be boolean, but is string"},
  };
  for (const auto& c : cases) {
    Call result = call(registry, c.name, c.args);
    ASSERT_TRUE(result.registered);
    ASSERT_FALSE(result.outcome.has_value()) << c.args.dump();
    EXPECT_EQ(result.outcome.error(), c.error);
    EXPECT_EQ(result.answers, 1);
  }
  // Three of the refused cases send get_user a missing key or a wrong type, and none may have
  // started its body.
  EXPECT_EQ(bodies_run.load(), 0);
  // This is the largest unsigned 64-bit value, above the signed maximum of 9223372036854775807, so
  // it is an integer of the right kind that still can't be held.
  Call huge = call(registry, "cleanup_retention_local", json{{"retentionDays", 18446744073709551615ull}});
  EXPECT_NE(huge.outcome.error().find("out of range"), std::string::npos);
}

TEST_F(RegistryTest, NullOptionalIsAbsentAndExtraKeysAreIgnored) {
  EXPECT_EQ(call(registry, "get_profile_storage_dir", json{{"kind", nullptr}}).outcome.value(), "<none>");
  EXPECT_EQ(call(registry, "get_profile_storage_dir", json::object()).outcome.value(), "<none>");
  EXPECT_EQ(call(registry, "get_profile_storage_dir", json{{"kind", "exports"}, {"extra", 1}}).outcome.value(),
            "exports");
  auto cleanup = call(registry, "cleanup_retention_local", json{{"userId", nullptr}, {"retentionDays", 30}});
  // The extra parentheses keep the commas inside the braces from being taken as separators between
  // macro arguments.
  EXPECT_EQ(cleanup.outcome.value(), (json{{"user", nullptr}, {"days", 30}}));
}

TEST_F(RegistryTest, NothingAnswersNullAndAsyncAnswersOnce) {
  Call unlink = call(registry, "unlink_auth_user", json::object());
  ASSERT_TRUE(unlink.outcome.has_value());
  EXPECT_TRUE(unlink.outcome->is_null());

  Call user = call(registry, "get_user", json{{"id", "u1"}});
  EXPECT_EQ(user.outcome.value().at("display_name"), "Ada");
  EXPECT_EQ(user.answers, 1);
}

// The exception must not escape the worker or leave the caller waiting: it becomes an error made
// of the command name, a fixed phrase and the exception's own text.
TEST_F(RegistryTest, ADyingAsyncTaskAnswersWithItsText) {
  Call result = call(registry, "session_load", json::object());
  ASSERT_FALSE(result.outcome.has_value());
  EXPECT_EQ(result.outcome.error(), "session_load task failed: keychain worker vanished");
}

// The first name is not in the catalogue; the second is, but the fixture has already registered
// it. Both are refused through the return value, not an exception.
TEST_F(RegistryTest, RefusesUncataloguedAndDuplicateNames) {
  EXPECT_FALSE(registry.add("not_a_command", no_args([](CommandContext&) { return answer_null(); })));
  EXPECT_FALSE(registry.add("get_user", no_args([](CommandContext&) { return answer_null(); })));
}

// A command with its own executor: the body runs where the executor puts it, or on the pool when
// the executor declines; either way the call is answered once. A sync command takes none.
TEST(RegistryExecutorTest, TheBodyRunsOnTheCommandsExecutorOrElseOnThePool) {
  // Each pool has a single thread, so one thread id is enough to tell where a body ran.
  TaskPool pool("async", 1);
  TaskPool own("own", 1);
  Registry registry(pool);
  std::atomic<bool> accept{true};
  const auto thread_of = [](TaskPool& p) { return p.submit([] { return std::this_thread::get_id(); }).get(); };
  const auto own_thread = thread_of(own);
  const auto pool_thread = thread_of(pool);
  ASSERT_TRUE(registry.add(
      "show_notification",
      no_args([](CommandContext&) -> Outcome {
        std::ostringstream id;
        id << std::this_thread::get_id();
        return json(id.str());
      }),
      [&](CommandContext& context, std::function<void()> task) {
        EXPECT_EQ(context.window_label, "main");
        // While `accept` is false the post is skipped and the task is not moved from. Returning
        // false declines the task, and the registry has to run it on its own pool.
        return accept && own.post(std::move(task));
      }));
  const auto text_of = [](std::thread::id id) {
    std::ostringstream out;
    out << id;
    return out.str();
  };
  // The first pass accepts and expects the command's own thread; the second declines and expects
  // the pool's thread. Thread ids are compared as text because the body can only answer with JSON.
  for (const auto& [accepted, expected] : {std::pair{true, own_thread}, std::pair{false, pool_thread}}) {
    accept = accepted;
    Call result = call(registry, "show_notification", json::object());
    ASSERT_TRUE(result.outcome.has_value());
    EXPECT_EQ(result.outcome->get<std::string>(), text_of(expected)) << "accepted " << accepted;
    EXPECT_EQ(result.answers, 1);
  }
  // A sync command is refused when it comes with an executor, although its name is catalogued and
  // not yet taken.
  EXPECT_FALSE(registry.add("get_profile_storage_dir", no_args([](CommandContext&) { return answer_null(); }),
                            [](CommandContext&, std::function<void()>) { return true; }));
  own.shutdown();
  pool.shutdown();
}

TEST(RunBlockingTest, LostJobBecomesLabelledText) {
  TaskPool pool("blocking", 1);
  auto ok = run_blocking(pool, "current user read", [] { return 42; });
  EXPECT_EQ(ok.value(), 42);
  auto died = run_blocking(pool, "current user read", []() -> int { throw std::runtime_error("boom"); });
  EXPECT_EQ(died.error(), "current user read task failed: boom");
  // After the shutdown the next job can't run, yet the caller must still get an error value rather
  // than wait or see an exception.
  pool.shutdown();
  auto dropped = run_blocking(pool, "keychain load", [] { return 1; });
  ASSERT_FALSE(dropped.has_value());
  // Searching backwards from position 0 can only match at the start, so this tests the prefix and
  // leaves the wording of the reason open.
  EXPECT_EQ(dropped.error().rfind("keychain load task failed: ", 0), 0u);
}

TEST(CatalogTest, HoldsEveryCommandOnceWithItsKind) {
  std::set<std::string_view> names;
  int sync = 0, async = 0;
  for (const auto& spec : kCommandCatalog) {
    EXPECT_TRUE(names.insert(spec.name).second) << spec.name;
    // Names must stay within 8 to 30 bytes. A command outside these limits needs them changed
    // here, along with whatever lookup relies on them.
    EXPECT_GE(spec.name.size(), 8u);
    EXPECT_LE(spec.name.size(), 30u);
    (spec.kind == CommandKind::Sync ? sync : async)++;
  }
  // Exact totals, 122 commands in all, so adding, removing or changing the kind of a command means
  // updating these numbers.
  EXPECT_EQ(sync, 65);
  EXPECT_EQ(async, 57);
}

// Runs the real registration and looks each command up in the catalogue by name. No command is
// invoked, so only names and kinds are compared.
TEST(CatalogTest, EveryRegisteredCommandIsCataloguedWithItsKind) {
  TaskPool pool("async", 1);
  Registry registry(pool);
  ASSERT_TRUE(register_all_commands(registry));
  for (const auto& spec : registry.registered()) {
    auto kind = catalog_kind(spec.name);
    ASSERT_TRUE(kind.has_value()) << spec.name;
    EXPECT_EQ(*kind, spec.kind) << spec.name;
  }
}
