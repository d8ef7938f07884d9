#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zendaro {

// Runs work on the thread that owns the windows: the GTK main loop in the desktop program,
// the server loop in the test host, a hand-drained queue in unit tests.
class MainThreadExecutor {
 public:
  virtual ~MainThreadExecutor() = default;
  virtual void post(std::function<void()> work) = 0;
};

// Queue drained by the test itself.
class ManualExecutor final : public MainThreadExecutor {
 public:
  void post(std::function<void()> work) override;
  // Runs everything queued, including work queued while draining; returns how many ran.
  size_t drain();
  size_t pending() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

// Named events between the native side and the windows. A window receives an event only while
// it listens to that name; a targeted emit reaches only the window with that label.
class EventBus {
 public:
  using WindowSink = std::function<void(const std::string& event, const nlohmann::ordered_json& payload)>;
  using NativeListener = std::function<void(const nlohmann::ordered_json& payload)>;
  using ListenerId = std::uint64_t;

  explicit EventBus(MainThreadExecutor& executor);

  // A window's transport attaches once per page load; attaching again replaces the old sink
  // and forgets what it listened to (a reloaded page listens afresh).
  void attach_window(const std::string& label, WindowSink sink);
  void detach_window(const std::string& label);
  // Counted, so two listeners of one page may come and go independently.
  void listen(const std::string& label, const std::string& event);
  void unlisten(const std::string& label, const std::string& event);

  ListenerId listen_native(const std::string& event, NativeListener listener);
  void unlisten_native(ListenerId id);

  // Delivered on the main thread. Nothing of the bus is locked while a delivery runs. A
  // targeted emit answers whether a window with that label was attached when it was sent (a
  // page that does not listen to the name still counts: it is there, it just ignores it); an
  // emit to all windows answers true.
  bool emit(const std::string& event, const nlohmann::ordered_json& payload,
            const std::optional<std::string>& target = std::nullopt);

  bool is_listening(const std::string& label, const std::string& event) const;
  bool is_attached(const std::string& label) const;

 private:
  struct Window {
    std::uint64_t generation;
    WindowSink sink;
    std::map<std::string, int, std::less<>> listening;
  };
  struct Native {
    std::string event;
    NativeListener listener;
  };

  MainThreadExecutor& executor_;
  mutable std::mutex mutex_;
  std::map<std::string, Window, std::less<>> windows_;
  std::map<ListenerId, Native> natives_;
  ListenerId next_id_ = 1;
  std::uint64_t next_generation_ = 1;
};

}  // namespace zendaro
