/*
 * Keeps a map from window label to the port its listener was given; listen, cancel and
 * window_closed change the map and the listener together under one mutex. A redirect does not go
 * through the map: the callback emits it to the label it was started with.
 */
#include "lib/oauth_redirects.hpp"

#include <nlohmann/json.hpp>

#include "events/event_bus.hpp"
#include "platform/oauth_listener.hpp"

namespace zendaro {

OAuthRedirects::OAuthRedirects(std::shared_ptr<platform::OAuthListener> listener, EventBus& events)
    : listener_(std::move(listener)), events_(events) {}

OAuthRedirects::~OAuthRedirects() {
  for (const auto& [label, port] : by_window_) listener_->stop(port);
}

std::expected<std::uint16_t, std::string> OAuthRedirects::listen(const std::string& label,
                                                                 const std::vector<std::uint16_t>& ports,
                                                                 std::string body) {
  std::lock_guard lock(mutex_);
  // The old one goes first, so its port is free for the new one.
  if (auto it = by_window_.find(label); it != by_window_.end()) {
    listener_->stop(it->second);
    by_window_.erase(it);
  }
  // The callback holds a plain pointer to the bus and its own copy of the label, not this object,
  // so the bus must outlive the listener.
  EventBus* events = &events_;
  auto bound = listener_->start(ports, std::move(body), [events, label](std::uint16_t port, const std::string& url) {
    events->emit(kOAuthRedirectEvent, nlohmann::ordered_json{{"port", port}, {"url", url}}, label);
  });
  // A failed start leaves the window without an entry, since its old listener is already stopped.
  if (bound) by_window_.emplace(label, *bound);
  return bound;
}

void OAuthRedirects::cancel(const std::string& label, std::uint16_t port) {
  std::lock_guard lock(mutex_);
  auto it = by_window_.find(label);
  if (it == by_window_.end() || it->second != port) return;
  listener_->stop(port);
  by_window_.erase(it);
}

void OAuthRedirects::window_closed(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto it = by_window_.find(label);
  if (it == by_window_.end()) return;
  listener_->stop(it->second);
  by_window_.erase(it);
}

}  // namespace zendaro
