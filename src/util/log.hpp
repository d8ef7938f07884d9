#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace zendaro::log {

enum class Stream { Out, Err };

// Lines carry their bracketed component tag inside the text ("[DB] Using root database at: ...").
// Progress goes to standard output, failures to standard error.
void write(Stream stream, std::string_view line);

template <class... Args>
void info(fmt::format_string<Args...> format, Args&&... args) {
  write(Stream::Out, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void error(fmt::format_string<Args...> format, Args&&... args) {
  write(Stream::Err, fmt::format(format, std::forward<Args>(args)...));
}

// Tests capture lines instead of printing them. Returns the previous sink (empty = print).
using Sink = std::function<void(Stream, std::string_view)>;
Sink set_sink(Sink sink);

// Collects every line written while it lives; restores the previous sink on destruction.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::string out() const;
  std::string err() const;
  bool contains(std::string_view needle) const;

 private:
  struct State;
  State* state_;
  Sink previous_;
};

}  // namespace zendaro::log
