#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "errors/error.hpp"
#include "registry/args.hpp"
#include "registry/command_catalog.hpp"

namespace zendaro {

class AppContext;
class TaskPool;

// A command's answer: its JSON value, or the error text the web side receives as the rejection.
// Answers keep their keys in the order they were written, so a record reaches the page in its
// own field order.
using Outcome = std::expected<nlohmann::ordered_json, std::string>;
using Resolver = std::function<void(Outcome)>;

// What the shell fills in: the calling window's label (taken from the web view or the
// connection, never from the message) and the app context that owns the managed state.
struct CommandContext {
  std::string window_label;
  AppContext* app = nullptr;
};

// A command is a parser that reads its arguments and returns the body to run. A parser that
// fails leaves the body unrun; for an async command the body runs on the async pool.
using CommandBody = std::function<Outcome(CommandContext&)>;
using CommandParser = std::function<CommandBody(ArgReader&)>;
// Where an async command's body may run instead of the async pool: a command whose work ends on
// one thread anyway (the notifier's) runs there, a hand-off fewer each way. It returns false
// when it cannot take the task, which then goes to the pool.
using CommandExecutor = std::function<bool(CommandContext&, std::function<void()>)>;

std::string command_not_found_text(std::string_view name);

class Registry {
 public:
  // Async bodies run on this pool; it must outlive the registry's calls.
  explicit Registry(TaskPool& async_pool);

  // Registers a catalogued command with its catalogued kind; anything else is refused
  // (a wrong kind would change which thread runs it).
  Status add(std::string_view name, CommandParser parser, CommandExecutor executor = {});

  // True when the name is registered; the call is then answered exactly once through resolve
  // (sync: before returning; async: later, from the pool). False: the caller answers not-found.
  bool invoke(std::string_view name, const nlohmann::json& args, CommandContext context,
              Resolver resolve) const;
  // invoke, answering "Command {} not found" itself for an unknown name.
  void dispatch(std::string_view name, const nlohmann::json& args, CommandContext context,
                Resolver resolve) const;

  // Fails the call with the argument error for key, as a parser would, before anything runs
  // ("Command {} not found" for an unknown name).
  void refuse(std::string_view name, std::string_view key, std::string_view message, Resolver resolve) const;

  bool contains(std::string_view name) const;
  std::vector<CommandSpec> registered() const;

 private:
  struct Entry {
    CommandKind kind;
    CommandParser parser;
    CommandExecutor executor;
  };

  TaskPool& async_pool_;
  std::unordered_map<std::string, Entry> entries_;
  size_t min_length_;
  size_t max_length_;
};

// One row of a command family's table: the catalogued name and its parser, whose body calls
// the function named as the command.
struct CommandEntry {
  std::string_view name;
  CommandParser parser;
  CommandExecutor executor = {};
};

// Registers a family's table in its order; the first refusal stops it and is the answer.
Status add_commands(Registry& registry, std::span<const CommandEntry> commands);

// The one helper that turns a typed result into an answer. An error reads as its display text
// unless the command's family reads it otherwise (`store_error_text`, `message_text`).
using ErrorText = std::string (*)(const Error&);
inline std::string display_text(const Error& error) { return error.display(); }
inline std::string message_text(const Error& error) { return error.message(); }

template <class T>
Outcome answer(const Result<T>& result, ErrorText text = display_text) {
  if (!result) return std::unexpected(text(result.error()));
  if constexpr (std::is_void_v<T>) {
    return nlohmann::ordered_json(nullptr);
  } else if constexpr (std::is_constructible_v<nlohmann::ordered_json, const T&>) {
    return nlohmann::ordered_json(*result);
  } else {
    // Types that only know the sorted form (their to_json writes nlohmann::json).
    return nlohmann::ordered_json(nlohmann::json(*result));
  }
}

inline Outcome answer_null() { return nlohmann::ordered_json(nullptr); }

// A parser for a command that takes no arguments.
inline CommandParser no_args(CommandBody body) {
  return [body = std::move(body)](ArgReader&) { return body; };
}

}  // namespace zendaro
