#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "database/profile_store.hpp"
#include "events/event_bus.hpp"
#include "registry/registry.hpp"
#include "util/clock.hpp"
#include "util/task_pool.hpp"

namespace zendaro {

// Owns what the commands share: the pools, the event bus, the clock, the local store and the
// managed state objects (one per type, registered once at start-up, each guarding its own data).
class AppContext {
 public:
  // Without a store given, the context starts with an empty one of its own.
  AppContext(MainThreadExecutor& main_thread, Clock& clock, size_t async_threads = 4,
             size_t blocking_threads = 4, std::shared_ptr<db::ProfileStore> profiles = nullptr);
  ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  EventBus& events() { return events_; }
  TaskPools& pools() { return pools_; }
  Clock& clock() { return clock_; }
  MainThreadExecutor& main_thread() { return main_thread_; }
  Registry& registry() { return registry_; }
  db::ProfileStore& profiles() { return *profiles_; }
  // For work that may outlive a call on the main thread (a file read on a worker).
  std::shared_ptr<db::ProfileStore> shared_profiles() { return profiles_; }

  // Registering a type twice is a programming error and stops the process.
  template <class T>
  void manage(std::shared_ptr<T> state) {
    std::lock_guard lock(state_mutex_);
    auto [it, inserted] = states_.try_emplace(std::type_index(typeid(T)), std::move(state));
    if (!inserted) state_already_managed(typeid(T));
  }

  // The managed object of type T, or nullptr when none was registered.
  template <class T>
  std::shared_ptr<T> state() const {
    std::lock_guard lock(state_mutex_);
    auto it = states_.find(std::type_index(typeid(T)));
    return it == states_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

 private:
  [[noreturn]] static void state_already_managed(const std::type_info& type);

  MainThreadExecutor& main_thread_;
  Clock& clock_;
  // Declared before the pools, so it outlives every queued command.
  std::shared_ptr<db::ProfileStore> profiles_;
  TaskPools pools_;
  EventBus events_;
  Registry registry_;
  mutable std::mutex state_mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace zendaro
