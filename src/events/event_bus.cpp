/*
 * Routes named events to windows and native listeners, and provides a work queue that is drained
 * by hand. An emit picks its receivers under the lock, noting window labels with their generations
 * and native listener ids, then posts one job to the executor. That job looks each receiver up
 * again before calling it, so changes made between emit and delivery are respected. The posted job
 * refers to the bus itself, which must still exist when the job runs.
 */
#include "events/event_bus.hpp"

#include <vector>

namespace zendaro {

void ManualExecutor::post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(work));
}

size_t ManualExecutor::drain() {
  size_t ran = 0;
  for (;;) {
    std::function<void()> work;
    {
      // The lock covers only taking the work out; the work runs without it and may post more,
      // which this loop then also runs.
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return ran;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
    ++ran;
  }
}

size_t ManualExecutor::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

EventBus::EventBus(MainThreadExecutor& executor) : executor_(executor) {}

void EventBus::attach_window(const std::string& label, WindowSink sink) {
  std::lock_guard lock(mutex_);
  // The fresh generation makes deliveries queued for the earlier page fail the check in emit(),
  // even if the new page listens to the same name again.
  windows_[label] = Window{next_generation_++, std::move(sink), {}};
}

void EventBus::detach_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  windows_.erase(label);
}

void EventBus::listen(const std::string& label, const std::string& event) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it != windows_.end()) ++it->second.listening[event];
}

void EventBus::unlisten(const std::string& label, const std::string& event) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  auto found = it->second.listening.find(event);
  // Erased at zero, because is_listening() and emit() test only whether the name is present: two
  // listens and one unlisten leave 1, still listening.
  if (found != it->second.listening.end() && --found->second <= 0) it->second.listening.erase(found);
}

EventBus::ListenerId EventBus::listen_native(const std::string& event, NativeListener listener) {
  std::lock_guard lock(mutex_);
  const ListenerId id = next_id_++;
  natives_.emplace(id, Native{event, std::move(listener)});
  return id;
}

void EventBus::unlisten_native(ListenerId id) {
  std::lock_guard lock(mutex_);
  natives_.erase(id);
}

bool EventBus::is_listening(const std::string& label, const std::string& event) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  return it != windows_.end() && it->second.listening.contains(event);
}

bool EventBus::is_attached(const std::string& label) const {
  std::lock_guard lock(mutex_);
  return windows_.contains(label);
}

bool EventBus::emit(const std::string& event, const nlohmann::ordered_json& payload,
                    const std::optional<std::string>& target) {
  std::vector<std::pair<std::string, std::uint64_t>> windows;
  std::vector<ListenerId> natives;
  bool target_attached = true;
  {
    std::lock_guard lock(mutex_);
    if (target) target_attached = windows_.contains(*target);
    for (const auto& [label, window] : windows_) {
      if (target && *target != label) continue;
      if (window.listening.contains(event)) windows.emplace_back(label, window.generation);
    }
    for (const auto& [id, native] : natives_) {
      if (native.event == event) natives.push_back(id);
    }
  }
  // With no receiver nothing is posted, yet the answer still tells whether the target is attached.
  if (windows.empty() && natives.empty()) return target_attached;
  executor_.post([this, event, payload, windows = std::move(windows), natives = std::move(natives)] {
    // Re-checked on the main thread: a window that reloaded or closed since the emit, or a
    // listener removed since, gets nothing.
    for (const auto& [label, generation] : windows) {
      WindowSink sink;
      {
        std::lock_guard lock(mutex_);
        auto it = windows_.find(label);
        // An emit that recorded generation 3 is skipped here once a reload has made it 4.
        if (it == windows_.end() || it->second.generation != generation || !it->second.listening.contains(event))
          continue;
        // Copied out to be called unlocked: a sink may call back into the bus, whose mutex is not
        // recursive.
        sink = it->second.sink;
      }
      if (sink) sink(event, payload);
    }
    for (ListenerId id : natives) {
      NativeListener listener;
      {
        std::lock_guard lock(mutex_);
        auto it = natives_.find(id);
        if (it == natives_.end()) continue;
        listener = it->second.listener;
      }
      if (listener) listener(payload);
    }
  });
  return target_attached;
}

}  // namespace zendaro
