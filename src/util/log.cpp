/*
 * Hands each log line to a replaceable sink or, when none is set, prints it to standard output or
 * standard error. One mutex guards the sink while it is copied or swapped. Capture installs a sink
 * that gathers lines in its own state and restores the earlier one at its end, so nested captures
 * must end in reverse order.
 */
#include "util/log.hpp"

#include <cstdio>
#include <memory>
#include <mutex>

namespace zendaro::log {

namespace {
std::mutex& sink_mutex() {
  // Created on first use, so logging also works while other static objects are still being built.
  static std::mutex m;
  return m;
}
Sink& current_sink() {
  static Sink sink;
  return sink;
}
}  // namespace

void write(Stream stream, std::string_view line) {
  Sink sink;
  {
    std::lock_guard lock(sink_mutex());
    // Copied so that it runs outside the lock; a sink that logs or calls set_sink() itself would
    // otherwise deadlock.
    sink = current_sink();
  }
  if (sink) {
    sink(stream, line);
    return;
  }
  // One fwrite per line keeps lines from different threads whole.
  std::string text(line);
  text.push_back('\n');
  FILE* target = stream == Stream::Out ? stdout : stderr;
  std::fwrite(text.data(), 1, text.size(), target);
  std::fflush(target);
}

Sink set_sink(Sink sink) {
  std::lock_guard lock(sink_mutex());
  Sink previous = std::move(current_sink());
  current_sink() = std::move(sink);
  return previous;
}

struct Capture::State {
  mutable std::mutex mutex;
  std::string out;
  std::string err;
};

Capture::Capture() : state_(new State) {
  State* state = state_;
  previous_ = set_sink([state](Stream stream, std::string_view line) {
    std::lock_guard lock(state->mutex);
    auto& target = stream == Stream::Out ? state->out : state->err;
    target.append(line).push_back('\n');
  });
}

Capture::~Capture() {
  set_sink(std::move(previous_));
  delete state_;
}

std::string Capture::out() const {
  std::lock_guard lock(state_->mutex);
  return state_->out;
}

std::string Capture::err() const {
  std::lock_guard lock(state_->mutex);
  return state_->err;
}

bool Capture::contains(std::string_view needle) const {
  std::lock_guard lock(state_->mutex);
  return state_->out.find(needle) != std::string::npos || state_->err.find(needle) != std::string::npos;
}

}  // namespace zendaro::log
