#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zendaro::platform {

// What a transport tells the application about the pages it carries: a window's page came or
// went, or a page said something. The bridge answers it; the WebKit message handler and the
// test host's WebSocket call it, so no backend needs to know the application.
class PageChannel {
 public:
  // Carries one reply or event text back to a page; may be called from any thread.
  using Send = std::function<void(std::string text)>;

  virtual ~PageChannel() = default;
  // A page of the window labelled label is ready; the events it listens to arrive through send.
  virtual void open_window(const std::string& label, Send send) = 0;
  virtual void close_window(const std::string& label) = 0;
  // One message text from the window's page, with the label the transport knows it by.
  virtual void handle(const std::string& label, std::string_view text, const Send& send) = 0;
};

}  // namespace zendaro::platform
