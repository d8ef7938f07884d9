/*
 * Maps command names to parsers and runs calls against them. add fills the table, checking names
 * against the catalog; invoke looks a name up, lets its parser read the arguments, and runs the
 * resulting body in place or as a queued task. Parsing happens on the calling thread for both
 * kinds, so argument errors are answered before invoke returns. entries_ is read without a lock,
 * so registration must be finished before other threads make calls.
 */
#include "registry/registry.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "util/log.hpp"
#include "util/task_pool.hpp"

namespace zendaro {

std::string command_not_found_text(std::string_view name) { return fmt::format("Command {} not found", name); }

namespace {

// Starting from SIZE_MAX and 0 lets the first name set both bounds; names of 4 and 9 characters
// give {4, 9}.
std::pair<size_t, size_t> catalog_lengths() {
  size_t lo = SIZE_MAX, hi = 0;
  for (const auto& spec : kCommandCatalog) {
    lo = std::min(lo, spec.name.size());
    hi = std::max(hi, spec.name.size());
  }
  return {lo, hi};
}

// Exceptions become error outcomes here, so a throwing body still yields an answer for the
// resolver and does not unwind into the thread running it.
Outcome run_body(const CommandBody& body, CommandContext& context, std::string_view name) {
  try {
    return body(context);
  } catch (const std::exception& e) {
    log::error("[COMMAND] {} failed: {}", name, e.what());
    return std::unexpected(task_failed_text(name, e.what()));
  } catch (...) {
    log::error("[COMMAND] {} failed", name);
    return std::unexpected(task_failed_text(name, "unknown failure"));
  }
}

}  // namespace

Registry::Registry(TaskPool& async_pool) : async_pool_(async_pool) {
  std::tie(min_length_, max_length_) = catalog_lengths();
}

Status Registry::add(std::string_view name, CommandParser parser, CommandExecutor executor) {
  const auto kind = catalog_kind(name);
  if (!kind) return fail(Error::internal(fmt::format("command {} is not in the catalog", name)));
  if (entries_.contains(std::string(name)))
    return fail(Error::internal(fmt::format("command {} registered twice", name)));
  if (executor && *kind != CommandKind::Async)
    return fail(Error::internal(fmt::format("command {} is synchronous and runs where it is called", name)));
  entries_.emplace(std::string(name), Entry{*kind, std::move(parser), std::move(executor)});
  return {};
}

bool Registry::invoke(std::string_view name, const nlohmann::json& args, CommandContext context,
                      Resolver resolve) const {
  // Every catalogued name has a length in this range; anything else is refused unseen.
  if (name.size() < min_length_ || name.size() > max_length_) return false;
  const auto it = entries_.find(std::string(name));
  if (it == entries_.end()) return false;
  const Entry& entry = it->second;

  ArgReader reader(name, args);
  CommandBody body;
  try {
    body = entry.parser(reader);
  } catch (const std::exception& e) {
    // A failure the reader already holds wins over the exception, since it names the key;
    // otherwise the key is unknown and shown as "?".
    if (!reader.failed()) {
      resolve(std::unexpected(invalid_args_text("?", name, e.what())));
      return true;
    }
  }
  if (reader.failed()) {
    resolve(std::unexpected(reader.error()));
    return true;
  }

  if (entry.kind == CommandKind::Sync) {
    resolve(run_body(body, context, name));
    return true;
  }
  // std::function needs a copyable target, and the resolver is used inside the task and again
  // below if queuing fails, so both share one object.
  auto shared_resolve = std::make_shared<Resolver>(std::move(resolve));
  // name is only a view, and the caller's text may be gone by the time the task runs.
  std::string command(name);
  auto shared_context = std::make_shared<CommandContext>(std::move(context));
  std::function<void()> task = [body = std::move(body), shared_context, shared_resolve, command] {
    (*shared_resolve)(run_body(body, *shared_context, command));
  };
  // The executor gets a copy; the task itself is moved to the pool only if there is no executor or
  // it returned false.
  const bool queued = (entry.executor && entry.executor(*shared_context, task)) || async_pool_.post(std::move(task));
  // Shutting down: answer now so no caller waits for a reply that will never come.
  if (!queued) (*shared_resolve)(std::unexpected(task_failed_text(command, "the app is shutting down")));
  return true;
}

void Registry::dispatch(std::string_view name, const nlohmann::json& args, CommandContext context,
                        Resolver resolve) const {
  // invoke consumes the resolver it is given, so a copy is kept for the not-found answer.
  auto fallback = resolve;
  if (!invoke(name, args, std::move(context), std::move(resolve)))
    fallback(std::unexpected(command_not_found_text(name)));
}

Status add_commands(Registry& registry, std::span<const CommandEntry> commands) {
  // Rows added before a refusal stay registered.
  for (const auto& [name, parser, executor] : commands)
    if (auto added = registry.add(name, parser, executor); !added) return added;
  return {};
}

void Registry::refuse(std::string_view name, std::string_view key, std::string_view message,
                      Resolver resolve) const {
  if (!contains(name)) {
    resolve(std::unexpected(command_not_found_text(name)));
    return;
  }
  resolve(std::unexpected(invalid_args_text(key, name, message)));
}

bool Registry::contains(std::string_view name) const { return entries_.contains(std::string(name)); }

std::vector<CommandSpec> Registry::registered() const {
  std::vector<CommandSpec> out;
  // Walking the catalog gives its order, which the unordered map could not.
  for (const auto& spec : kCommandCatalog) {
    auto it = entries_.find(std::string(spec.name));
    if (it != entries_.end()) out.push_back({spec.name, it->second.kind});
  }
  return out;
}

}  // namespace zendaro
